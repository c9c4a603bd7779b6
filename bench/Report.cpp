/*
 * Writes a run's figures as text, reads them back and prints them as a table of one or two runs.
 * rows() describes the table once, and both print functions walk through it, computing each value
 * from the figures at that moment. The per-phase keys are built by the three key functions, here
 * as for their other callers, so that the spelling agrees. A figure that is absent counts as 0.
 */
#include "bench/Report.h"

#include "bench/PhaseClock.h"

#include <cstdio>
#include <functional>
#include <sstream>
#include <vector>

namespace vornel::bench {
namespace {

// Looks the key up without inserting it, so a missing figure gives 0 and the map stays unchanged.
std::int64_t get(const Figures& f, const std::string& key) {
    auto it = f.find(key);
    return it == f.end() ? 0 : it->second;
}

double seconds(std::int64_t ns) { return static_cast<double>(ns) / 1e9; }

// Adds up a phase's statement time over the kinds. The cast from 0 to kKindCount - 1 relies on
// StatementKind values that run from 0 without gaps.
std::int64_t statementTime(const Figures& f, const char* phase) {
    std::int64_t sum = 0;
    for (size_t k = 0; k < kKindCount; ++k)
        sum += get(f, statementTimeKey(phase, kindName(static_cast<StatementKind>(k))));
    return sum;
}

// One line of the table. The value is a function of the whole map, so that a row can combine
// several figures.
struct Row {
    std::string label;
    std::function<double(const Figures&)> value;
    const char* format; // printf format of one value
    bool ratio;
    const char* onlyWith = nullptr; // shown only when a run has this key
};

bool shown(const Row& row, std::initializer_list<const Figures*> runs) {
    if (!row.onlyWith) return true;
    // One run with the key is enough, and the other run's column then shows 0. Presence decides,
    // not the value, so a recorded 0 still shows the row.
    for (const Figures* f : runs)
        if (f->count(row.onlyWith)) return true;
    return false;
}

// The helpers return functions that keep the phase, key and kind names as plain pointers. The
// arguments must therefore outlive the rows, as string literals do.
std::vector<Row> rows() {
    auto wall = [](const char* phase) {
        return [=](const Figures& f) { return seconds(get(f, phaseWallKey(phase))); };
    };
    auto kindTime = [](const char* phase, std::vector<const char*> kinds) {
        return [=](const Figures& f) {
            // Summed in whole nanoseconds and converted once at the end.
            std::int64_t sum = 0;
            for (const char* k : kinds) sum += get(f, statementTimeKey(phase, k));
            return seconds(sum);
        };
    };
    auto count = [](const char* key) {
        return [=](const Figures& f) { return static_cast<double>(get(f, key)); };
    };
    // Adds the count of the "write" kind over the phases; like StatementKind, the Phase values
    // have to run from 0 without gaps.
    auto writes = [](const Figures& f) {
        std::int64_t n = 0;
        for (size_t p = 0; p < kPhaseCount; ++p)
            n += get(f, statementCountKey(phaseName(static_cast<Phase>(p)), "write"));
        return static_cast<double>(n);
    };
    // What remains of a phase's wall time after its statements: 5.0 s of wall time with 3.2 s in
    // statements leaves 1.8 s.
    auto clientShare = [](const char* phase) {
        return [=](const Figures& f) {
            return seconds(get(f, phaseWallKey(phase)) - statementTime(f, phase));
        };
    };
    // The phase and kind names below must match what phaseName() and kindName() give, since a
    // misspelt one would print 0 instead of failing. The order here is the order on the page.
    return {
        {"correction, wall time (s)", [](const Figures& f) { return seconds(get(f, "wall_ns")); }, "%12.2f", true},
        {"  preparation (scrap delete)", wall("preparation"), "%12.2f", true},
        {"  lent passes", wall("lent_passes"), "%12.2f", true},
        {"    view lookup, drop, create", kindTime("lent_passes", {"lookup", "drop", "create"}), "%12.2f", true},
        {"    sum queries", kindTime("lent_passes", {"sum"}), "%12.2f", true},
        {"    balance writes", kindTime("lent_passes", {"write"}), "%12.2f", true},
        {"    other statements", kindTime("lent_passes", {"other"}), "%12.2f", true},
        {"    between statements", clientShare("lent_passes"), "%12.2f", true},
        {"  lent roll-up", wall("lent_rollup"), "%12.2f", true},
        {"  on-hand passes", wall("onhand_passes"), "%12.2f", true},
        {"    view lookup, drop, create", kindTime("onhand_passes", {"lookup", "drop", "create"}), "%12.2f", true},
        {"    sum queries", kindTime("onhand_passes", {"sum"}), "%12.2f", true},
        {"    balance writes", kindTime("onhand_passes", {"write"}), "%12.2f", true},
        {"    other statements", kindTime("onhand_passes", {"other"}), "%12.2f", true},
        {"    between statements", clientShare("onhand_passes"), "%12.2f", true},
        {"  on-hand roll-up", wall("onhand_rollup"), "%12.2f", true},
        {"statements", count("statements"), "%12.0f", true},
        {"commits", count("commits"), "%12.0f", true},
        {"round trips over the link", count("link_round_trips"), "%12.0f", true, "link_round_trips"},
        {"  of them balance writes", writes, "%12.0f", true},
        {"statements run again (conflict)", count("retries"), "%12.0f", false},
        {"program CPU time (s)", [](const Figures& f) { return seconds(get(f, "cpu_ns")); }, "%12.2f", true},
        {"program CPU / wall (%)", [](const Figures& f) {
             std::int64_t w = get(f, "wall_ns");
             // Guards against a run without a wall time. 1.5 s of CPU time in 6 s of wall time
             // prints 25.0.
             return w ? 100.0 * static_cast<double>(get(f, "cpu_ns")) / static_cast<double>(w) : 0.0;
         }, "%12.1f", false},
        {"peak memory (MB)", [](const Figures& f) { return static_cast<double>(get(f, "maxrss_kb")) / 1024.0; }, "%12.1f", false},
        {"log lines", count("log_lines"), "%12.0f", false},
        {"gauge steps", count("gauge_steps"), "%12.0f", false},
        {"notice boxes", count("notices"), "%12.0f", false},
        {"fixed pauses (count)", count("pauses"), "%12.0f", false},
        {"fixed pauses, not slept (s)", [](const Figures& f) { return static_cast<double>(get(f, "pause_ms")) / 1000.0; }, "%12.1f", false},
        {"one committed update, before (ms)", [](const Figures& f) {
             // Stored in microseconds, shown in milliseconds: 2350 prints as 2.35.
             return static_cast<double>(get(f, "commit_before_median_us")) / 1000.0;
         }, "%12.2f", false},
        {"  90th percentile (ms)", [](const Figures& f) {
             return static_cast<double>(get(f, "commit_before_p90_us")) / 1000.0;
         }, "%12.2f", false},
        {"one committed update, after (ms)", [](const Figures& f) {
             return static_cast<double>(get(f, "commit_after_median_us")) / 1000.0;
         }, "%12.2f", false},
        {"wall time with the pauses (s)", [](const Figures& f) {
             // The pauses were counted but not slept, so they are added here: 12 s of wall time
             // and a pause_ms of 4500 give 16.50.
             return seconds(get(f, "wall_ns")) + static_cast<double>(get(f, "pause_ms")) / 1000.0;
         }, "%12.2f", true},
    };
}

// The format must take exactly one double. Text beyond 63 characters is cut off by snprintf().
std::string cell(const char* format, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

std::string cell(const char* format, const std::string& text) {
    char buf[128];
    std::snprintf(buf, sizeof buf, format, text.c_str());
    return buf;
}

// Pads on the right and never shortens, so a label longer than the width pushes its line's columns
// to the right. The width counts bytes.
std::string padded(const std::string& s, size_t width) {
    return s.size() >= width ? s : s + std::string(width - s.size(), ' ');
}

} // namespace

std::string phaseWallKey(const std::string& phase) { return "phase." + phase + ".wall_ns"; }
// The phase "lent_passes" and the kind "write" give "phase.lent_passes.write.count"; the time key
// ends in ".ns" instead.
std::string statementCountKey(const std::string& phase, const std::string& kind) {
    return "phase." + phase + "." + kind + ".count";
}
std::string statementTimeKey(const std::string& phase, const std::string& kind) {
    return "phase." + phase + "." + kind + ".ns";
}

// Writes a key, a blank and the value on each line. readFigures() splits at white space, so a key
// must not contain any.
void writeFigures(std::ostream& out, const Figures& figures) {
    for (const auto& [key, value] : figures) out << key << ' ' << value << '\n';
}

// Reads pairs until one does not parse and keeps those before it; empty text gives an empty map.
// When a key comes twice the later value wins.
Figures readFigures(const std::string& text) {
    Figures f;
    std::istringstream in(text);
    std::string key;
    std::int64_t value = 0;
    while (in >> key >> value) f[key] = value;
    return f;
}

void printComparison(std::ostream& out, const Figures& first, const Figures& second,
                     const std::string& firstTitle, const std::string& secondTitle) {
    out << padded("", 34) << cell("%12s", firstTitle) << "   " << cell("%12s", secondTitle)
        << "     ratio\n";
    for (const Row& row : rows()) {
        if (!shown(row, {&first, &second})) continue;
        // A run that lacks the figure still gets a column, with 0 in it.
        double a = row.value(first), b = row.value(second);
        out << padded(row.label, 34) << cell(row.format, a) << "   " << cell(row.format, b);
        // Left out when the second value is 0, which would make the division meaningless. It uses
        // the unrounded values: 12 s against 4 s prints 3.0x, so more than 1 means that the second
        // run needed less.
        if (row.ratio && b > 0) out << cell("%9.1fx", a / b);
        out << '\n';
    }
}

void printSingle(std::ostream& out, const std::string& title, const Figures& figures) {
    out << padded("", 34) << padded(title, 12) << '\n';
    for (const Row& row : rows())
        if (shown(row, {&figures}))
            out << padded(row.label, 34) << cell(row.format, row.value(figures)) << '\n';
}

} // namespace vornel::bench
