/*
 * Turns the result of a correction run into the bilingual lines of its summary. The outcome comes
 * first, then the counts, the recounted warehouses and time taken, the server if known, and the
 * journal with the commands to undo the run. File names take two forms: one for reading, and one
 * quoted so that a shell takes it as a single word.
 */
#include "app/RunSummaryLines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace vornel::app {
namespace {

// The per-warehouse balances first, then the product master, as the run writes them.
constexpr const char* kTablesInOrder[] = {"STORE_QTY", "PRODUCT"};

// Zero needs its own test because strchr() also finds the zero that ends the string.
bool bareInShell(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c != 0 && std::strchr("/._+-,:@%", c) != nullptr);
}

// The file as it reads, when that is text a person can read back whole; else empty.
QString printableText(const std::string& bytes) {
    const QString text = QString::fromUtf8(bytes);
    // Bytes that are not valid UTF-8 decode to replacement characters, which encode to other
    // bytes, so the comparison fails for them.
    if (text.toUtf8() != QByteArray::fromStdString(bytes)) return {};
    // Tests UTF-16 units one by one. The halves of a surrogate pair do not count as printable, so
    // a name with a character beyond U+FFFF also comes back empty.
    if (!std::all_of(text.begin(), text.end(), [](QChar c) { return c.isPrint(); })) return {};
    return text;
}

// The journal where the log names it: as it is, unless it cannot be shown so.
QString shownFile(const std::filesystem::path& file) {
    const QString text = printableText(file.string());
    return text.isEmpty() ? shellWord(file) : text;
}

// The two known tables are listed even when nothing changed in them, and others follow in the
// map's order. Counts of 3 for PRODUCT and 1 for a table T give "STORE_QTY 0, PRODUCT 3, T 1".
QString valuesByTable(const recount::ChangeTally& changes) {
    QStringList parts;
    auto add = [&](const std::string& table, std::size_t count) {
        parts << QString::fromStdString(table) + QLatin1Char(' ') + QString::number(count);
    };
    for (const char* table : kTablesInOrder) {
        auto found = changes.valuesByTable.find(table);
        add(table, found == changes.valuesByTable.end() ? 0 : found->second);
    }
    for (const auto& [table, count] : changes.valuesByTable)
        if (std::none_of(std::begin(kTablesInOrder), std::end(kTablesInOrder),
                         [&](const char* known) { return table == known; }))
            add(table, count);
    return parts.join(QStringLiteral(", "));
}

QString heading(const recount::RunResult& result) {
    if (result.completed) return QStringLiteral("校正完成 / correction completed");
    // A journal file tells a failure that may have left changes behind from one without a journal
    // to look in.
    if (result.journalFile)
        return QStringLiteral("校正失敗,已做的變更都在異動日誌中 / the correction failed; what it "
                              "changed is in its journal");
    return QStringLiteral("校正失敗 / the correction failed");
}

} // namespace

// Picks the plainest of three forms that keeps the name whole: bare, in single quotes, or in
// bash's $'...' form with escaped bytes.
QString shellWord(const std::filesystem::path& file) {
    const std::string bytes = file.string();
    if (!bytes.empty() && std::all_of(bytes.begin(), bytes.end(), [](char c) { return bareInShell(c); }))
        return QString::fromStdString(bytes);
    // Nothing can be escaped within single quotes, so a quote in the name closes them, adds an
    // escaped quote and opens them again: it's becomes 'it'\''s'. An empty name becomes '', which
    // still counts as a word.
    if (QString text = printableText(bytes); !text.isEmpty() || bytes.empty())
        return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("'\\''")) + QLatin1Char('\'');
    std::string word = "$'";
    for (unsigned char c : bytes) {
        if (c == '\\' || c == '\'') {
            word += '\\';
            word += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            // Room for the backslash, the x, two digits and the closing zero. Bash reads at most
            // two digits here, so a line feed followed by "1" is written \x0A1 and reads back as
            // those two characters.
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            word += escape;
        } else {
            word += static_cast<char>(c);
        }
    }
    return QString::fromLatin1(word + "'");
}

QStringList runSummaryLines(const recount::RunResult& result, std::chrono::steady_clock::duration took) {
    // Refused before its first stage (the claim, the journal's folder): nothing was written.
    if (!result.completed && result.stageTimes.empty() && !result.journalFile)
        return {QStringLiteral("校正失敗,未變更任何數值 / the correction failed before it changed anything")};

    QStringList lines{heading(result)};
    // Without a tally, a journal that could not be read back is told apart from there being none.
    if (result.changes) {
        const recount::ChangeTally& changes = *result.changes;
        lines << QStringLiteral("變更數值 / values changed: %1 (%2)").arg(changes.values).arg(valuesByTable(changes))
              << QStringLiteral("刪除報廢明細 / scrap lines deleted: %1").arg(changes.rowsDeleted);
    } else if (!result.journalUnread.empty()) {
        lines << QStringLiteral("異動日誌無法讀回 / the journal could not be read back: ") +
                     QString::fromStdString(result.journalUnread);
    } else {
        lines << QStringLiteral("沒有異動日誌 / no journal");
    }
    const QString seconds = QString::number(std::chrono::duration<double>(took).count(), 'f', 1);
    // Both numbers go into one arg() call, which replaces both occurrences of each marker, the
    // Chinese and the English one.
    lines << QStringLiteral("重算 %1 個倉庫,耗時 %2 秒 / warehouses recounted: %1, %2 s")
                 .arg(QString::number(result.warehousesRecounted), seconds);
    if (result.server.known())
        lines << QStringLiteral("資料庫伺服器 / database server: Firebird ") +
                     QString::fromStdString(result.server.number());
    if (!result.journalFile) return lines;

    // The journal is shown here for reading, while the commands below use shellWord() so that they
    // can be pasted into a shell.
    lines << QStringLiteral("異動日誌 / change journal: ") + shownFile(*result.journalFile);
    // A journal that records nothing has nothing to undo.
    const bool changedSomething = !result.changes || result.changes->values + result.changes->rowsDeleted > 0;
    if (changedSomething) {
        const QString undo = QStringLiteral("vornel-batch undo ") + shellWord(*result.journalFile);
        lines << QStringLiteral("先查看復原會還原什麼 / first see what an undo would restore: ") + undo +
                     QStringLiteral(" --check")
              << QStringLiteral("復原這次校正 / undo this correction: ") + undo;
    }
    return lines;
}

} // namespace vornel::app
