/*
 * Looks up named artwork in the resources, preferring SVG over PNG, and caches each drawn image by
 * base name and pixel ratio. image() is the one place that loads; pixmap() and size() go through
 * it, so all three share the same cache.
 */
#include "ui/common/UiImageLibrary.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

namespace wp::ui {

namespace {

// Strips only a trailing .png, ignoring case, so "a.PNG" and "a" share one cache key.
QString baseName(const QString &name)
{
    return name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? name.chopped(4) : name;
}

QHash<QString, QImage> &cache()
{
    static QHash<QString, QImage> images;
    return images;
}

} // namespace

QString UiImageLibrary::resourcePath(const QString &name)
{
    // An empty result means neither an SVG nor a PNG of that name exists.
    const QString base = QStringLiteral(":/images/") + baseName(name);
    for (const char *suffix : {".svg", ".png"}) {
        const QString path = base + QLatin1String(suffix);
        if (QFile::exists(path))
            return path;
    }
    return {};
}

bool UiImageLibrary::exists(const QString &name)
{
    return !resourcePath(name).isEmpty();
}

QSize UiImageLibrary::size(const QString &name)
{
    // At ratio 1 the image's pixels equal its points.
    const QImage drawn = image(name);
    return drawn.isNull() ? QSize() : drawn.size();
}

QImage UiImageLibrary::image(const QString &name, qreal devicePixelRatio)
{
    // For example, "cam.png" at ratio 2 gets the key "cam@2".
    const QString key = baseName(name) + QLatin1Char('@') + QString::number(devicePixelRatio);
    if (auto found = cache().constFind(key); found != cache().constEnd())
        return *found;

    const QString path = resourcePath(name);
    QImage drawn;
    if (path.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer renderer(path);
        const QSize points = renderer.defaultSize();
        if (renderer.isValid() && !points.isEmpty()) {
            // A 24x24 view box at ratio 2 gives a 48x48 buffer; setting the ratio afterwards makes
            // painters draw it at 24x24 points.
            drawn = QImage(points * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
            // Cleared first because a newly made QImage holds uninitialized pixels.
            drawn.fill(Qt::transparent);
            QPainter painter(&drawn);
            renderer.render(&painter);
            painter.end();
            drawn.setDevicePixelRatio(devicePixelRatio);
        }
    } else if (!path.isEmpty()) {
        // PNGs are loaded as stored, whatever devicePixelRatio is asked for.
        drawn = QImage(path);
    }
    // Missing or unreadable artwork is not cached, so every later call looks it up again.
    if (!drawn.isNull())
        cache().insert(key, drawn);
    return drawn;
}

QPixmap UiImageLibrary::pixmap(const QString &name, qreal devicePixelRatio)
{
    return QPixmap::fromImage(image(name, devicePixelRatio));
}

} // namespace wp::ui
