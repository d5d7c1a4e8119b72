#include "ui/common/UiFonts.h"
#include "ui/common/UiStrings.h"

#include <QFontInfo>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace wp::ui;

TEST(Strings, KeysThatAreNotEnglishReadAsEnglish)
{
    ASSERT_TRUE(installTranslations());
    EXPECT_TRUE(installTranslations()); // a second install changes nothing
    EXPECT_EQ(localized(QStringLiteral("SequentialDisable")), QStringLiteral("Stop sequential paging"));
    EXPECT_EQ(localized(QStringLiteral("Digital ZoomDisable")), QStringLiteral("Turn digital zoom off"));
    EXPECT_EQ(localized(QStringLiteral("16ch")), QStringLiteral("16 video windows"));
    // English keys stand as they are.
    EXPECT_EQ(localized(QStringLiteral("Instant Playback")), QStringLiteral("Instant Playback"));
    EXPECT_EQ(localized(QStringLiteral("Connecting")), QStringLiteral("Connecting"));
}

TEST(Fonts, ArialIsDrawnWithAMetricCompatibleFace)
{
    installFontSubstitutions();
    const QFontInfo info(arialFont(11));
    EXPECT_EQ(info.family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(systemFont(24).pixelSize(), 24); // one point of the geometry is one pixel
    EXPECT_EQ(arialFont(13).pixelSize(), 13);
    EXPECT_EQ(systemFont(0), QGuiApplication::font()); // 0 asks for the standard size
}
