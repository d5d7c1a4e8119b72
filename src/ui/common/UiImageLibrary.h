#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace wp::ui {

// Images by name from the program's resources, as the windows ask for them
// ("X" and "X.png" name the same image). Artwork is SVG under ":/images/",
// drawn at the size its view box gives, so a strip of n frames is n frames
// wide; a PNG of the same name is used when there is no SVG.
// Main thread only (the cache is unguarded, and pixmaps live there anyway).
class UiImageLibrary {
public:
    // A null image when no artwork of that name exists.
    static QImage image(const QString &name, qreal devicePixelRatio = 1.0);
    static QPixmap pixmap(const QString &name, qreal devicePixelRatio = 1.0);
    // Size in points; empty when no artwork of that name exists.
    static QSize size(const QString &name);
    static bool exists(const QString &name);

private:
    static QString resourcePath(const QString &name);
};

} // namespace wp::ui
