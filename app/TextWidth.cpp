/*
 * Adds up the advances of a text's characters, looking each up in a table with one slot per UTF-16
 * unit, so any char16_t is a valid index and a character of the basic plane is measured on first
 * use only.
 */
#include "app/TextWidth.h"

#include <QChar>

namespace vornel::app {

TextWidth::TextWidth(const QFont& font) : metrics_(font), advances_(0x10000, -1.0f) {}

float TextWidth::advance(char16_t character) {
    float& known = advances_[character];
    if (known < 0) known = static_cast<float>(metrics_.horizontalAdvance(QChar(character)));
    return known;
}

float TextWidth::of(QStringView text) {
    float width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        // A high surrogate that ends the text has no partner and is measured alone by advance().
        if (QChar::isHighSurrogate(c) && i + 1 < text.size()) {
            // Rare outside the basic plane: measured as a pair each time.
            width += static_cast<float>(metrics_.horizontalAdvance(text.mid(i, 2).toString()));
            ++i;
        } else {
            width += advance(c);
        }
    }
    return width;
}

} // namespace vornel::app
