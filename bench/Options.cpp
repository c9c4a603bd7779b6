/*
 * Turns the words after a command into named settings, and some of them into the checked shape of
 * a synthetic database. The constructor does the parsing and keeps the texts in one map; the
 * getters look names up there and convert on each call, so a malformed number surfaces when it is
 * asked for, not at parsing. shapeFrom reads its fields through those getters and then checks
 * their bounds.
 */
#include "bench/Options.h"

#include <algorithm>
#include <stdexcept>

namespace vornel::bench {

// A name found in `flags` stands alone; another name takes the next argument whatever it looks
// like, so "--drift -1" stores "-1". A repeated name keeps its last value.
Options::Options(const std::vector<std::string>& args, const std::vector<std::string>& flags) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.rfind("--", 0) != 0) throw std::runtime_error("unexpected argument: " + arg);
        std::string name = arg.substr(2);
        if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
            values_.insert_or_assign(name, std::string(1, '1'));
            continue;
        }
        if (i + 1 >= args.size()) throw std::runtime_error("missing value after " + arg);
        values_[name] = args[++i];
    }
}

std::string Options::text(const std::string& name, const std::string& fallback) const {
    auto it = values_.find(name);
    return it == values_.end() ? fallback : it->second;
}

std::string Options::required(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) throw std::runtime_error("--" + name + " is required");
    return it->second;
}

long long Options::integer(const std::string& name, long long fallback) const {
    auto it = values_.find(name);
    if (it == values_.end()) return fallback;
    // stoll stops at the first character that does not fit, so the count it read is compared with
    // the length: "12x" reads 2 of 3 and is refused.
    size_t used = 0;
    long long v = std::stoll(it->second, &used);
    if (used != it->second.size()) throw std::runtime_error("--" + name + " needs a whole number");
    return v;
}

double Options::number(const std::string& name, double fallback) const {
    auto it = values_.find(name);
    if (it == values_.end()) return fallback;
    size_t used = 0;
    double v = std::stod(it->second, &used);
    if (used != it->second.size()) throw std::runtime_error("--" + name + " needs a number");
    return v;
}

Shape shapeFrom(const Options& options) {
    Shape s;
    s.warehouses = static_cast<int>(options.integer("warehouses", s.warehouses));
    s.products = static_cast<int>(options.integer("products", s.products));
    s.lines = options.integer("lines", s.lines);
    s.drift = options.number("drift", s.drift);
    s.seed = static_cast<std::uint64_t>(options.integer("seed", static_cast<long long>(s.seed)));
    // The caller has to list this name in `flags`, or the constructor takes the next argument as
    // its value.
    s.forcedWrites = !options.has("no-forced-writes");
    if (s.warehouses < 2) throw std::runtime_error("--warehouses must be at least 2");
    if (s.products < 10) throw std::runtime_error("--products must be at least 10");
    if (s.lines < 0) throw std::runtime_error("--lines must not be negative");
    if (s.drift < 0 || s.drift > 1) throw std::runtime_error("--drift must lie in 0..1");
    return s;
}

} // namespace vornel::bench
