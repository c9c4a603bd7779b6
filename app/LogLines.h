#pragma once

#include <QString>
#include <QStringView>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace vornel::app {

// The log's lines, kept compactly: the characters of all lines sit in large shared blocks
// and each line is a reference into them with its drawn width. A million lines cost
// tens of megabytes, and growing never copies what is already stored.
class LogLines {
public:
    qsizetype size() const { return static_cast<qsizetype>(lines_.size()); }
    bool empty() const { return lines_.empty(); }
    // Valid until the next change.
    QStringView text(qsizetype index) const;
    float width(qsizetype index) const { return lines_[static_cast<std::size_t>(index)].width; }
    // The widest line's width, 0 without lines.
    float widest() const { return widest_; }

    void append(QStringView text, float width);
    void insert(qsizetype index, QStringView text, float width);
    void replace(qsizetype index, QStringView text, float width);
    void remove(qsizetype index);
    // Measures every line again, as after a change of font.
    void remeasure(const std::function<float(QStringView)>& widthOf);

    // Every line, each ended by a line feed but the last.
    QString joined() const;

private:
    struct Line {
        std::uint32_t block;
        std::uint32_t offset;
        std::uint32_t length;
        float width;
    };
    struct Block {
        std::unique_ptr<char16_t[]> characters;
        std::uint32_t capacity;
    };

    Line store(QStringView text, float width);
    void rescanWidest();

    std::vector<Block> blocks_;
    std::uint32_t usedInLastBlock_ = 0;
    std::deque<Line> lines_;
    float widest_ = 0;
};

} // namespace vornel::app
