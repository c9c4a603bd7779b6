#pragma once

#include <QFont>

// The window's fonts. Each names the face the layout was drawn with, then faces that
// stand in for it on Linux, then a face that has the Chinese captions.
namespace vornel::app::fonts {

// "MS Sans Serif", 11 pixels.
QFont window();
// "Arial", 14 pixels.
QFont arial14();
// The caption: "Arial", 14 pixels, bold.
QFont caption();

} // namespace vornel::app::fonts
