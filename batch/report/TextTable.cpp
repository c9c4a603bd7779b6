/*
 * Lays out rows of text in columns by the width a terminal shows, not by bytes. The cells are
 * escaped first, then measured, then padded, so the widths belong to the text that is really
 * printed.
 */
#include "batch/report/TextTable.h"

#include "batch/console/TerminalText.h"

#include <algorithm>

namespace vornel::batch {

size_t displayWidth(const std::string& utf8) {
    size_t width = 0;
    for (size_t i = 0; i < utf8.size();) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        unsigned codePoint = c;
        if (length > 1) {
            // Keeps the payload bits of the lead byte. For E4 B8 AD the mask is 0x0F, leaving 4,
            // and the two following bytes make it 0x4E2D, which counts as two columns.
            codePoint = c & (0xFF >> (length + 1));
            for (size_t k = 1; k < length && i + k < utf8.size(); ++k)
                codePoint = (codePoint << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        width += codePoint >= 0x1100 && (codePoint <= 0x115F || codePoint >= 0x2E80) ? 2 : 1;
        i += length;
    }
    return width;
}

void writeAligned(std::ostream& out, const std::vector<std::vector<std::string>>& cells,
                  const std::vector<bool>& rightAligned, const std::string& indent) {
    std::vector<std::vector<std::string>> rows;
    rows.reserve(cells.size());
    for (const auto& row : cells) {
        std::vector<std::string> shown;
        shown.reserve(row.size());
        for (const std::string& cell : row) shown.push_back(terminalText(cell));
        rows.push_back(std::move(shown));
    }
    std::vector<size_t> widths;
    for (const auto& row : rows) {
        // Rows may differ in length; the widths grow to the longest one.
        widths.resize(std::max(widths.size(), row.size()));
        for (size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], displayWidth(row[c]));
    }
    for (const auto& row : rows) {
        std::string line = indent;
        for (size_t c = 0; c < row.size(); ++c) {
            std::string pad(widths[c] - displayWidth(row[c]), ' ');
            line += c < rightAligned.size() && rightAligned[c] ? pad + row[c] : row[c] + pad;
            if (c + 1 < row.size()) line += "  ";
        }
        // For a line of blanks only, find_last_not_of gives npos, and npos + 1 is 0, so the whole
        // line is erased.
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << '\n';
    }
}

} // namespace vornel::batch
