#pragma once

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QString>

#include <gtest/gtest.h>

namespace wp::test {

// A camera-like picture for a tile: sky, ground, a house and a lamp post.
inline QImage houseScene(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, h * 0.6);
    sky.setColorAt(0, QColor(0x5b7fa6));
    sky.setColorAt(1, QColor(0xb9cde0));
    p.fillRect(0, 0, w, int(h * 0.6), sky);
    p.fillRect(0, int(h * 0.6), w, h, QColor(0x4f6b3a));
    p.fillRect(int(w * 0.55), int(h * 0.35), int(w * 0.25), int(h * 0.3), QColor(0xc9b48f));
    p.setBrush(QColor(0x8c3b2e));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygon({QPoint(int(w * 0.52), int(h * 0.36)), QPoint(int(w * 0.675), int(h * 0.2)),
                            QPoint(int(w * 0.83), int(h * 0.36))}));
    p.fillRect(int(w * 0.2), int(h * 0.25), int(w * 0.015), int(h * 0.45), QColor(0x30343a));
    return image;
}

// Saves a tile picture under the build's screenshot folder as `fileName`.
inline void saveTileScreenshot(const QImage &image, const QString &fileName)
{
    QDir().mkpath(QStringLiteral(WP_SCREENSHOT_DIR));
    ASSERT_TRUE(image.save(QStringLiteral(WP_SCREENSHOT_DIR "/") + fileName));
}

} // namespace wp::test
