/*
 * Turns SQL statements into short labels and keeps their timings in a text file, one statement per
 * line: start and duration in nanoseconds, then the label. The reader takes a label up to the end
 * of its line, so a label must hold no line break.
 */
#include "bench/RunTimeline.h"

#include "bench/PhaseClock.h"

#include <fstream>
#include <stdexcept>

namespace vornel::bench {

std::string statementLabel(std::string_view sql) {
    StatementKind kind = classify(sql);
    switch (kind) {
    case StatementKind::ViewLookup: return "view lookup";
    case StatementKind::DropView: return "DROP VIEW";
    case StatementKind::CreateView: return "CREATE VIEW";
    case StatementKind::SumQuery: return "sum query";
    default: break;
    }
    // Enough of the text to tell the roll-ups and reads apart; one line.
    std::string text;
    for (char c : sql.substr(0, 60)) {
        bool blank = c == ' ' || c == '\r' || c == '\n' || c == '\t';
        // Blanks at the start, and blanks after a blank, are dropped and line breaks become
        // spaces: "\n  SUM  A" gives "SUM A".
        if (blank && (text.empty() || text.back() == ' ')) continue;
        text += blank ? ' ' : c;
    }
    return std::string(kindName(kind)) + ": " + text;
}

void writeTimeline(const std::filesystem::path& file, const std::vector<TimedStatement>& statements) {
    std::ofstream out(file);
    for (const auto& s : statements)
        out << std::chrono::duration_cast<std::chrono::nanoseconds>(s.started.time_since_epoch()).count()
            << ' ' << s.took.count() << ' ' << s.label << '\n';
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::vector<TimedStatement> readTimeline(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<TimedStatement> statements;
    long long started = 0, took = 0;
    while (in >> started >> took) {
        TimedStatement s;
        s.started = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(started));
        s.took = std::chrono::nanoseconds(took);
        // Takes the one space the writer puts before the label; getline would otherwise keep it as
        // the label's first character.
        in.get();
        std::getline(in, s.label);
        statements.push_back(std::move(s));
    }
    return statements;
}

} // namespace vornel::bench
