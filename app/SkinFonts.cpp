/*
 * Builds fonts from a list of families in order of preference, a size in pixels and a weight; the
 * public functions differ only in what they hand to one shared helper.
 */
#include "app/SkinFonts.h"

#include <QStringList>

namespace vornel::app::fonts {
namespace {

QFont font(const QStringList& families, int pixelSize, bool bold = false) {
    QFont f(families.first());
    // The added faces go last, so Latin text keeps the caller's faces and these serve for
    // characters those lack. families must not be empty, since first() is read above.
    f.setFamilies(families + QStringList{QStringLiteral("WenQuanYi Micro Hei"),
                                         QStringLiteral("Noto Sans CJK TC"),
                                         QStringLiteral("AR PL UMing TW")});
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    f.setStyleHint(QFont::SansSerif);
    return f;
}

} // namespace

QFont window() {
    return font({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                 QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")},
                11);
}

QFont arial14() {
    return font({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                 QStringLiteral("DejaVu Sans")},
                14);
}

QFont caption() {
    return font({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                 QStringLiteral("DejaVu Sans")},
                14, true);
}

} // namespace vornel::app::fonts
