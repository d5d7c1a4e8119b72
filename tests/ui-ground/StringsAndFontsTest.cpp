/*
 * Checks that string lookup gives English text for keys that are not English and leaves English
 * keys unchanged. Also checks that Arial is drawn with Liberation Sans and that systemFont keeps a
 * given size.
 */
#include "common/UiFonts.h"
#include "common/UiStrings.h"

#include <QFontInfo>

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
    // QFontInfo reports the face actually matched, so this holds only with the substitutions
    // installed above.
    EXPECT_EQ(info.family(), QStringLiteral("Liberation Sans"));
    EXPECT_DOUBLE_EQ(systemFont(24).pointSizeF(), 24);
    EXPECT_GT(systemFont(0).pointSizeF(), 0); // 0 asks for the standard size
}
