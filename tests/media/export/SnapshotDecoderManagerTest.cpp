/*
 * Tests KLSnapshotDecoderManager: it decodes single H.264 frames wrapped by makeFrame into
 * pictures, and saves them as JPEG files in a Downloads folder. The fixture points HOME at a fresh
 * temporary folder and clears XDG_CONFIG_HOME, so the folder the manager saves into lies inside
 * that temporary folder. TearDown puts both variables back. SetUp also encodes two 64x48 pictures
 * with libx264 and wraps the first as a key frame and the second as a later frame. Each test
 * builds its own manager, so no decoder state passes between tests.
 */
#include "LogCapture.h"
#include "MediaTestSupport.h"

#include "media/snapshot/KLSnapshotDecoderManager.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The Downloads folder follows the home folder: each test gets a fresh one.
class SnapshotDecoderManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // Both values are kept so that TearDown can restore them; qgetenv gives an empty array for
        // an unset variable, which TearDown turns back into unset.
        savedHome = qgetenv("HOME");
        savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        qunsetenv("XDG_CONFIG_HOME");
        const auto pictures = wp::test::encodeVideo("libx264", 64, 48, 2);
        // The time is 1,000,999 ms, which is 1000 whole seconds after the epoch, so the save test
        // expects 00:16:40 UTC on 1970-01-01 in the file name.
        keyFrame = wp::test::makeFrame({"K264", 1, 64, 48, 1'000'999}, pictures[0].data);
        laterFrame = wp::test::makeFrame({"K264", 0, 64, 48, 1'040'000}, pictures[1].data);
    }
    void TearDown() override
    {
        qputenv("HOME", savedHome);
        // An empty saved value means the variable was unset or empty before the test, so it is
        // unset again rather than set to an empty string.
        if (savedConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfig);
    }
    QStringList log() const { return mLog.lines(); }

    // The save test looks in these captured lines for the manager's success message.
    wp::test::LogCapture mLog;
    QTemporaryDir home;
    QByteArray savedHome;
    QByteArray savedConfig;
    QByteArray keyFrame;
    QByteArray laterFrame;
};

TEST_F(SnapshotDecoderManager, DecodesSingleFramesFromTheFirstKeyFrame)
{
    KLSnapshotDecoderManager manager;
    // The later frame is given before any key frame and must yield a null picture; the same frame
    // decodes further down once the key frame has gone in, so the manager keeps decoder state from
    // one call to the next.
    EXPECT_TRUE(manager.DecodeSnapshot(laterFrame).isNull()) << "no picture before a key frame";
    const QImage picture = manager.DecodeSnapshot(keyFrame);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(64, 48));
    // Left half red, right half blue.
    EXPECT_GT(picture.pixelColor(4, 24).red(), 200);
    EXPECT_GT(picture.pixelColor(60, 24).blue(), 200);
    EXPECT_FALSE(manager.DecodeSnapshot(laterFrame).isNull());

    // This call returns an optional holding the width, the height and the picture, and it must
    // agree with the plain decode.
    const auto info = manager.DecodeSnapshotAndGetInfo(keyFrame);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->width, 64u);
    EXPECT_EQ(info->height, 48u);
    EXPECT_EQ(info->picture.size(), QSize(64, 48));
}

TEST_F(SnapshotDecoderManager, ShortFramesGiveNothing)
{
    KLSnapshotDecoderManager manager;
    // Only the first 63 bytes are kept; no entry point may turn them into a picture, an info, a
    // saved file or a saved path.
    const QByteArray frame63 = keyFrame.left(63);
    EXPECT_TRUE(manager.DecodeSnapshot(frame63).isNull());
    EXPECT_FALSE(manager.DecodeSnapshotAndGetInfo(frame63).has_value());
    manager.DecodeSnapshotAndSave(frame63);
    // The check lets the Downloads folder exist as long as it is empty, so the manager may create
    // the folder before it refuses the frame.
    EXPECT_FALSE(QDir(manager.folder()).exists() && !QDir(manager.folder()).isEmpty());
    EXPECT_TRUE(manager.savedFilePath().isEmpty());
    // A header that claims more media data than the frame holds.
    EXPECT_TRUE(manager.DecodeSnapshot(keyFrame.left(keyFrame.size() - 1)).isNull());
}

TEST_F(SnapshotDecoderManager, SavesJpegInDownloadsNamedByServerChannelAndTime)
{
    KLSnapshotDecoderManager manager;
    // Downloads lies under HOME, which SetUp pointed at the temporary folder.
    EXPECT_EQ(manager.folder(), home.filePath("Downloads"));

    // Default names and the frame's own time: 1,000,999 ms is second 1000 in UTC.
    manager.DecodeSnapshotAndSave(keyFrame);
    // Unset server and channel names both read "default", followed by the frame's time as
    // yyyyMMddHHmmss.
    const QString first = home.filePath("Downloads/default_default_19700101001640.jpg");
    EXPECT_EQ(manager.savedFilePath(), first);
    EXPECT_TRUE(log().contains("[Save image] success"));
    QImage saved(first, "JPEG");
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(64, 48));
    // savedImage holds the encoded file bytes rather than pixels, and every JPEG starts with FF
    // D8.
    EXPECT_EQ(manager.savedImage().left(2), QByteArray("\xFF\xD8"));

    // Names from the server cannot lead out of the folder; a given time names the file.
    manager.setServerName(QStringLiteral("../NVR"));
    manager.setChannelName(QStringLiteral("Gate/1"));
    manager.DecodeSnapshotAndSave(keyFrame, QStringLiteral("20261213101500"));
    // Each slash becomes an underscore, and the first dot of "../" becomes one too, so "../NVR"
    // turns into "_._NVR", the same as safeFileNamePart gives.
    EXPECT_EQ(manager.savedFileName(), "_._NVR_Gate_1_20261213101500");
    EXPECT_TRUE(QFile::exists(home.filePath("Downloads/_._NVR_Gate_1_20261213101500.jpg")));

    // The same names and time again replace the file.
    manager.resetManager();
    // resetManager brings back the default names, so this save lands on the first file's path
    // again.
    const QDateTime before = QFileInfo(first).lastModified();
    manager.DecodeSnapshotAndSave(keyFrame);
    EXPECT_EQ(manager.savedFilePath(), first);
    // Two files remain, the default one and the named one, so the repeated save replaced the first
    // file rather than adding a third.
    EXPECT_EQ(QDir(home.filePath("Downloads")).entryList(QDir::Files).size(), 2);
    // The check uses GE rather than GT because the file system's timestamps may be too coarse to
    // tell the two writes apart.
    EXPECT_GE(QFileInfo(first).lastModified(), before);
}

} // namespace
