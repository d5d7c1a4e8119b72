/*
 * Registers the Arial substitution and builds fonts sized in whole pixels from rounded point
 * values.
 */
#include "ui/common/UiFonts.h"

#include <QGuiApplication>

#include <cmath>

namespace wp::ui {

void installFontSubstitutions()
{
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
}

QFont systemFont(double points)
{
    QFont font = QGuiApplication::font();
    // A size of zero or below keeps the font's own size; 10.5 rounds to 11 pixels.
    if (points > 0)
        font.setPixelSize(int(std::lround(points)));
    return font;
}

QFont arialFont(double points)
{
    QFont font(QStringLiteral("Arial"));
    if (points > 0)
        font.setPixelSize(int(std::lround(points)));
    return font;
}

} // namespace wp::ui
