#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QStringView>

#include <vector>

namespace vornel::app {

// Widths of one-line texts in one font, from each character's advance, remembered per
// character: measuring a whole line through the text layout costs far more, and the log
// measures every line it is given.
class TextWidth {
public:
    explicit TextWidth(const QFont& font);

    float of(QStringView text);

private:
    float advance(char16_t character);

    QFontMetricsF metrics_;
    std::vector<float> advances_; // per UTF-16 unit; negative until measured
};

} // namespace vornel::app
