/*
 * Holds the palette as constants, each built from red, green and blue bytes and so fully opaque.
 * Being inline, they are one object for the whole program, however many sources include them.
 */
#pragma once

#include <QColor>

// The skin's colours: a quiet blue-grey, light surfaces, one accent.
namespace vornel::app::skin {

inline const QColor face{0xE9, 0xED, 0xF1};
inline const QColor surface{0xFB, 0xFC, 0xFD};
inline const QColor buttonText{0x22, 0x31, 0x3F};
inline const QColor buttonShadow{0x87, 0x95, 0xA3};
inline const QColor border{0x7F, 0x8F, 0xA0};
inline const QColor captionTop{0xDD, 0xE5, 0xED};
inline const QColor captionBottom{0xC6, 0xD2, 0xDE};
inline const QColor captionInactive{0xE4, 0xE8, 0xEC};
inline const QColor captionButtonHover{0xB3, 0xC3, 0xD3};
inline const QColor closeButtonHover{0xC8, 0x5A, 0x54};
inline const QColor accent{0x4F, 0x7F, 0xA6};
inline const QColor gaugeFrame{0x9A, 0xA8, 0xB6};
inline const QColor gaugeTrough{0xF4, 0xF6, 0xF8};
inline const QColor gaugeFillLight{0x8D, 0xB3, 0xD0};
// The same value as accent, written out a second time: changing one leaves the other as it was.
inline const QColor gaugeFillDark{0x4F, 0x7F, 0xA6};

} // namespace vornel::app::skin
