#include "ui/common/UiImageLibrary.h"
#include "ui/common/UiSounds.h"

#include <QDir>
#include <QFile>
#include <QPainter>

#include <gtest/gtest.h>

using wp::ui::UiImageLibrary;

namespace {

struct Artwork {
    const char *name;
    int width;
    int height;
};

// Sizes the geometry of the windows relies on: strips are one button wide
// per frame, tile buttons 48 x 48 per frame, overlay buttons as placed.
const Artwork kArtwork[] = {
    {"monitor", 4 * 49, 44}, {"playback", 4 * 49, 44}, {"FullScreen", 3 * 40, 38},
    {"1ch", 4 * 40, 38}, {"4ch", 4 * 40, 38}, {"6ch", 4 * 40, 38}, {"8ch", 4 * 40, 38},
    {"9ch", 4 * 40, 38}, {"10ch", 4 * 40, 38}, {"12ch", 4 * 40, 38}, {"16ch", 4 * 40, 38},
    {"Sequential", 6 * 26, 38}, {"SequentialSelect", 6 * 14, 38}, {"Options", 4 * 40, 38},
    {"Notification", 3 * 38, 38}, {"about", 4 * 40, 38}, {"logout", 4 * 40, 38},
    {"ManualRecord", 3 * 48, 48}, {"Audio", 3 * 48, 48}, {"SnapShot", 3 * 48, 48},
    {"Digital Zoom", 3 * 48, 48}, {"ClearDGZ", 3 * 48, 48}, {"UndoDGZ", 3 * 48, 48},
    {"RedoDGZ", 3 * 48, 48}, {"Instant Playback", 3 * 48, 48}, {"Camera Config", 3 * 48, 48},
    {"Camera Info", 3 * 48, 48}, {"PTZ", 3 * 48, 48}, {"Preset", 3 * 48, 48},
    {"ptzUp", 36, 52}, {"ptzDown", 36, 52}, {"ptzLeft", 52, 36}, {"ptzRight", 52, 36},
    {"ptzFar", 51, 32}, {"ptzNear", 51, 32}, {"gtk_close", 64, 64},
    {"checked_ok.png", 23, 23}, {"checkbox.png", 23, 23}, {"checked.png", 23, 23},
    {"statusMotion.png", 16, 16}, {"statusAlarm1.png", 16, 16}, {"statusAlarm2.png", 16, 16},
    {"statusAlarm3.png", 16, 16}, {"InAudio.png", 16, 16}, {"ConstPTZ.png", 16, 16}, {"INPTZ.png", 16, 16},
    {"statusS.png", 16, 16}, {"statusS_D.png", 16, 16}, {"statusM.png", 16, 16}, {"statusM_D.png", 16, 16},
    {"statusA.png", 16, 16}, {"statusA_D.png", 16, 16}, {"Magnifier.png", 16, 16},
    {"Tree_System.png", 16, 16}, {"Tree_Systems.png", 16, 16}, {"CamNotSet.png", 16, 16},
    {"CamNoPermission.png", 16, 16}, {"PtzCam.png", 16, 16}, {"Cam.png", 16, 16},
    {"video.png", 320, 240}, {"screen", 320, 240},
};

} // namespace

TEST(Artwork, EveryImageExistsAtTheSizeItsPlaceNeeds)
{
    for (const Artwork &art : kArtwork) {
        const QString name = QString::fromLatin1(art.name);
        const QImage image = UiImageLibrary::image(name);
        ASSERT_FALSE(image.isNull()) << art.name;
        EXPECT_EQ(image.size(), QSize(art.width, art.height)) << art.name;
        // Something is drawn: not every pixel is transparent.
        bool drawn = false;
        for (int y = 0; y < image.height() && !drawn; ++y)
            for (int x = 0; x < image.width() && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, y)) != 0;
        EXPECT_TRUE(drawn) << art.name;
    }
    // "X" and "X.png" are one image.
    EXPECT_EQ(UiImageLibrary::image(QStringLiteral("video")), UiImageLibrary::image(QStringLiteral("video.png")));
    EXPECT_TRUE(UiImageLibrary::image(QStringLiteral("noSuchImage")).isNull());
}

TEST(Artwork, TheAlertSoundIsAShortWaveFile)
{
    QFile sound(QLatin1Char(':') + wp::ui::alertSoundUrl().path());
    ASSERT_TRUE(sound.open(QIODevice::ReadOnly));
    const QByteArray header = sound.read(12);
    EXPECT_TRUE(header.startsWith("RIFF"));
    EXPECT_EQ(header.mid(8, 4), QByteArray("WAVE"));
    EXPECT_LT(sound.size(), 64 * 1024);
}

// A contact sheet of every image, for a person to look at.
TEST(Artwork, ContactSheet)
{
    const int columns = 4, cell = 220, row = 70;
    const int rows = int(std::size(kArtwork) + columns - 1) / columns;
    QImage sheet(columns * cell, rows * row + 200, QImage::Format_ARGB32);
    sheet.fill(QColor(0x1e2226));
    QPainter painter(&sheet);
    painter.setPen(QColor(0xe6e9ed));
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    for (std::size_t i = 0; i < std::size(kArtwork); ++i) {
        const QImage image = UiImageLibrary::image(QString::fromLatin1(kArtwork[i].name));
        const int x = int(i % columns) * cell + 4, y = int(i / columns) * row + 4;
        const QImage shown = image.height() > row - 16 ? image.scaledToHeight(row - 16, Qt::SmoothTransformation)
                                                       : image;
        painter.drawImage(x, y, shown.width() > cell - 8 ? shown.scaledToWidth(cell - 8) : shown);
        painter.drawText(x, y + row - 6, QString::fromLatin1(kArtwork[i].name));
    }
    painter.end();
    QDir().mkpath(QStringLiteral(WP_SCREENSHOT_DIR));
    EXPECT_TRUE(sheet.save(QStringLiteral(WP_SCREENSHOT_DIR "/artwork.png")));
}
