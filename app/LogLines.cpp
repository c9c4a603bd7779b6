/*
 * Keeps the order of the lines in lines_ and their characters in blocks_. Adding or replacing a
 * line goes through store(), which copies the text behind the last used character and returns a
 * reference for lines_. widest_ rises in store() and is searched for again when the widest line
 * may have shrunk or gone.
 */
#include "app/LogLines.h"

#include <algorithm>
#include <cstring>

namespace vornel::app {
namespace {
// 128 KiB per block: few allocations, little left unused at the end of the last one.
constexpr std::uint32_t kBlockCharacters = 64 * 1024;
} // namespace

QStringView LogLines::text(qsizetype index) const {
    const Line& line = lines_[static_cast<std::size_t>(index)];
    return {blocks_[line.block].characters.get() + line.offset, line.length};
}

// Only the last block is filled. With 65,000 of 65,536 characters used, a line of 600 starts a new
// block at offset 0 and the remaining 536 stay unused.
LogLines::Line LogLines::store(QStringView text, float width) {
    auto length = static_cast<std::uint32_t>(text.size());
    if (blocks_.empty() || blocks_.back().capacity - usedInLastBlock_ < length) {
        // A line longer than a block gets a block of its own.
        std::uint32_t capacity = std::max(length, kBlockCharacters);
        blocks_.push_back({std::make_unique_for_overwrite<char16_t[]>(capacity), capacity});
        usedInLastBlock_ = 0;
    }
    Line line{static_cast<std::uint32_t>(blocks_.size() - 1), usedInLastBlock_, length, width};
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (length > 0)
        std::memcpy(blocks_.back().characters.get() + usedInLastBlock_, text.utf16(),
                    length * sizeof(char16_t));
    usedInLastBlock_ += length;
    widest_ = std::max(widest_, width);
    return line;
}

void LogLines::append(QStringView text, float width) { lines_.push_back(store(text, width)); }

void LogLines::insert(qsizetype index, QStringView text, float width) {
    lines_.insert(lines_.begin() + index, store(text, width));
}

// The old characters stay unused in their block: the operator's edits are few.
void LogLines::replace(qsizetype index, QStringView text, float width) {
    Line& line = lines_[static_cast<std::size_t>(index)];
    float old = line.width;
    line = store(text, width);
    // store() has already raised widest_ if the new text is wider. With widths 80 and 50,
    // replacing the 80 by 60 searches again and finds 60; replacing the 50 by 60 leaves 80 without
    // a search.
    if (old >= widest_ && width < old) rescanWidest();
}

void LogLines::remove(qsizetype index) {
    // Read before the erase, after which the index names the following line or none.
    float old = width(index);
    lines_.erase(lines_.begin() + index);
    if (old >= widest_) rescanWidest();
}

void LogLines::remeasure(const std::function<float(QStringView)>& widthOf) {
    for (qsizetype i = 0; i < size(); ++i) lines_[static_cast<std::size_t>(i)].width = widthOf(text(i));
    rescanWidest();
}

void LogLines::rescanWidest() {
    widest_ = 0;
    for (const Line& line : lines_) widest_ = std::max(widest_, line.width);
}

QString LogLines::joined() const {
    qsizetype total = 0;
    // Counts a line feed for the last line too, so the reserve is one character more than needed.
    for (const Line& line : lines_) total += line.length + 1;
    QString all;
    all.reserve(total);
    for (qsizetype i = 0; i < size(); ++i) {
        if (i > 0) all += QLatin1Char('\n');
        all += text(i);
    }
    return all;
}

} // namespace vornel::app
