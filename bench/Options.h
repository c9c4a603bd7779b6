#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vornel::bench {

// "--name value" pairs and bare "--flag" switches after the command word.
class Options {
public:
    Options(const std::vector<std::string>& args, const std::vector<std::string>& flags);

    bool has(const std::string& name) const { return values_.count(name) != 0; }
    std::string text(const std::string& name, const std::string& fallback) const;
    std::string required(const std::string& name) const;
    long long integer(const std::string& name, long long fallback) const;
    double number(const std::string& name, double fallback) const;

private:
    std::map<std::string, std::string> values_;
};

// The size and shape of a synthetic store database.
struct Shape {
    int warehouses = 3;       // one of them has "/" in its id
    int products = 200;
    long long lines = 3000;   // document lines over every movement table
    double drift = 0.02;      // fraction of stored balances and totals made wrong
    std::uint64_t seed = 1;
    bool forcedWrites = true; // for the finished database
};

Shape shapeFrom(const Options& options);

} // namespace vornel::bench
