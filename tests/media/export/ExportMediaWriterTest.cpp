#include "EventLoop.h"
#include "ExportTargetFiles.h"
#include "LogCapture.h"
#include "MovieReader.h"

#include "media/export/ExportWriterWorker.h"
#include "media/export/KLExportMediaWriter.h"
#include "media/export/KLExportMediaWriterDelegate.h"
#include "media/export/KLExportTimings.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

using wp::test::MovieSummary;
using wp::test::readMovie;

namespace {

struct RecordingDelegate : KLExportMediaWriterDelegate {
    QStringList calls;
    void notifySetupWriterSuccess() override { calls << "setupSuccess"; }
    void notifySetupWriterFail() override { calls << "setupFail"; }
    void notifyWriterStartWriting() override { calls << "startWriting"; }
    void notifyWriteOneFrameSucces() override { calls << "frame"; }
    void notifyExportMediaStop() override { calls << "stop"; }
    void notifyExportMediaFinished() override { calls << "finished"; }
    void notifyExportMediaCanceled() override { calls << "canceled"; }
    int frames() const { return int(calls.count("frame")); }
    // The writer tells its stop once the worker has finished the file.
    bool waitForStop() const
    {
        return wp::test::spinUntil([&] { return calls.contains("stop"); });
    }
};

QImage picture(int width, int height, int shade)
{
    QImage image(width, height, QImage::Format_RGB888);
    image.fill(QColor(shade % 256, 128, 255 - shade % 256));
    return image;
}

ImageInfo pictureInfo(int width, int height, std::int64_t llTime)
{
    ImageInfo info;
    info.dwWidth = std::uint32_t(width);
    info.dwHeight = std::uint32_t(height);
    info.llTime = llTime;
    return info;
}

// 40 ms of a 440 Hz tone, 16-bit mono at 8 kHz, as the front end hands it over.
QByteArray tone(AudioInfo &info, std::int64_t llTime)
{
    constexpr int kSamples = 320;
    QByteArray pcm(kSamples * 2, Qt::Uninitialized);
    auto *samples = reinterpret_cast<std::int16_t *>(pcm.data());
    for (int i = 0; i < kSamples; ++i)
        samples[i] = std::int16_t(8000 * std::sin(2 * M_PI * 440 * (llTime / 1000.0 + i / 8000.0)));
    info.size = pcm.size();
    info.dwSampleRate = 8000;
    info.wChannel = 1;
    info.wBitPerSample = 16;
    info.llTime = llTime;
    return pcm;
}

constexpr std::int64_t kStart = 1'700'000'000'000;

class ExportMediaWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        target = dir.filePath(QStringLiteral("export.mp4"));
    }

    QStringList log() const { return mLog.lines(); }
    // Files in the folder besides the target: a left-over temporary file.
    QStringList strayFiles() const
    {
        QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        files.removeAll(QStringLiteral("export.mp4"));
        return files;
    }

    wp::test::LogCapture mLog;
    QTemporaryDir dir;
    QString target;
    RecordingDelegate delegate;
};

TEST_F(ExportMediaWriter, WritesH264AndAacTimedFromTheFirstPicture)
{
    KLExportMediaWriter writer(target);
    writer.setDelegate(&delegate);
    // Audio before the first picture is not part of the movie.
    AudioInfo early;
    writer.appendAudioFrame(tone(early, kStart - 40), early);
    for (int i = 0; i < 50; ++i) {
        const std::int64_t t = kStart + i * 40;
        writer.appendVideoFrame(picture(320, 240, i), pictureInfo(320, 240, t));
        AudioInfo info;
        writer.appendAudioFrame(tone(info, t), info);
    }
    EXPECT_FALSE(QFile::exists(target)) << "the target appears only once the movie is complete";
    writer.stopWriter();
    ASSERT_TRUE(delegate.waitForStop());

    EXPECT_EQ(writer.frameCount(), 50);
    EXPECT_EQ(writer.status(), KLExportMediaWriter::Status::Completed);
    EXPECT_EQ(delegate.calls.mid(0, 2), (QStringList{"setupSuccess", "startWriting"}));
    EXPECT_EQ(delegate.frames(), 50);
    EXPECT_EQ(delegate.calls.last(), "stop");
    EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(',').toStdString();
    EXPECT_TRUE(log().contains("Writer stop"));

    const MovieSummary movie = readMovie(target);
    ASSERT_TRUE(movie.opened);
    EXPECT_EQ(movie.streamCount, 2);
    EXPECT_EQ(movie.videoCodec, "h264");
    EXPECT_EQ(movie.audioCodec, "aac");
    EXPECT_EQ(movie.width, 320);
    EXPECT_EQ(movie.height, 240);
    EXPECT_EQ(movie.audioRate, 44100);
    EXPECT_EQ(movie.audioChannels, 2);
    ASSERT_EQ(movie.videoTimes.size(), 50u);
    EXPECT_DOUBLE_EQ(movie.videoTimes[0], 0.0);
    EXPECT_NEAR(movie.videoTimes[25], 1.0, 1e-6); // 1,000 ms after the first picture
    EXPECT_NEAR(movie.videoDuration, 2.0, 0.041);
    EXPECT_NEAR(movie.audioDuration, 2.0, 0.1);

    // Once complete, a second stop changes nothing.
    const int calls = int(delegate.calls.size());
    writer.stopWriter();
    ASSERT_TRUE(ExportWriterWorker::waitForAll(std::chrono::seconds(30)));
    ASSERT_TRUE(wp::test::spinUntilQueuedWorkRan());
    EXPECT_EQ(delegate.calls.size(), calls);
    EXPECT_TRUE(readMovie(target).opened);
}

// The worker encodes pixels of its own, so a caller may let go of its
// picture at any moment, also after the worker has read it: the pixels are
// never freed on the caller's thread under the worker's reading
// (ThreadSanitizer watches them).
TEST_F(ExportMediaWriter, TheCallerLetsGoOfItsPictureWhenItLikes)
{
    KLExportMediaWriter writer(target);
    writer.setDelegate(&delegate);
    for (int i = 0; i < 3; ++i) {
        const QImage held = picture(160, 120, i);
        writer.appendVideoFrame(held, pictureInfo(160, 120, kStart + i * 40));
        // A plain sleep gives the worker time to read the picture; turning the
        // event loop would take its reports, which order the two threads and
        // would hide what the sanitizer looks for.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    writer.stopWriter();
    ASSERT_TRUE(delegate.waitForStop());
    EXPECT_EQ(writer.frameCount(), 3);
}

TEST_F(ExportMediaWriter, AudioGapIsFilledSoSoundStaysWithThePictures)
{
    KLExportMediaWriter writer(target);
    writer.setDelegate(&delegate);
    for (int i = 0; i < 75; ++i) {
        const std::int64_t t = kStart + i * 40;
        writer.appendVideoFrame(picture(160, 120, i), pictureInfo(160, 120, t));
        // Sound only during the last second.
        if (i >= 50) {
            AudioInfo info;
            writer.appendAudioFrame(tone(info, t), info);
        }
    }
    writer.stopWriter();
    ASSERT_TRUE(delegate.waitForStop());
    const MovieSummary movie = readMovie(target);
    ASSERT_TRUE(movie.opened);
    EXPECT_EQ(movie.streamCount, 2);
    EXPECT_NEAR(movie.audioDuration, 3.0, 0.1);
}

struct PictureCase {
    const char *name;
    std::vector<QSize> sizes;               // one per picture
    std::vector<std::int64_t> offsets;      // llTime - first llTime
    QSize movieSize;
    std::vector<double> expectedTimes;      // seconds
};

TEST_F(ExportMediaWriter, UnevenInputStillGivesAValidMovie)
{
    const std::vector<PictureCase> cases = {
        {"size change mid-export is scaled to the first size",
         {{320, 240}, {320, 240}, {640, 480}, {640, 480}, {176, 144}, {320, 240}},
         {0, 40, 80, 120, 160, 200},
         {320, 240},
         {0, 0.04, 0.08, 0.12, 0.16, 0.2}},
        {"repeated and earlier frame times go just after the last",
         {{160, 120}, {160, 120}, {160, 120}, {160, 120}, {160, 120}, {160, 120}},
         {0, 40, 40, 20, 120, -500},
         {160, 120},
         {0, 0.04, 0.041, 0.042, 0.12, 0.121}},
        {"odd picture sizes are made even",
         {{321, 241}, {321, 241}, {321, 241}},
         {0, 40, 80},
         {320, 240},
         {0, 0.04, 0.08}},
    };
    for (const PictureCase &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(target);
        RecordingDelegate calls;
        {
            KLExportMediaWriter writer(target);
            writer.setDelegate(&calls);
            for (std::size_t i = 0; i < c.sizes.size(); ++i) {
                const QSize size = c.sizes[i];
                writer.appendVideoFrame(picture(size.width(), size.height(), int(i)),
                                        pictureInfo(size.width(), size.height(), kStart + c.offsets[i]));
            }
            writer.stopWriter();
            ASSERT_TRUE(calls.waitForStop());
            EXPECT_EQ(writer.status(), KLExportMediaWriter::Status::Completed);
        }
        EXPECT_EQ(calls.frames(), int(c.sizes.size()));
        const MovieSummary movie = readMovie(target);
        ASSERT_TRUE(movie.opened);
        EXPECT_EQ(movie.streamCount, 1) << "no sound was given";
        EXPECT_EQ(QSize(movie.width, movie.height), c.movieSize);
        ASSERT_EQ(movie.videoTimes.size(), c.expectedTimes.size());
        for (std::size_t i = 0; i < c.expectedTimes.size(); ++i)
            EXPECT_NEAR(movie.videoTimes[i], c.expectedTimes[i], 1e-6) << "picture " << i;
    }
}

TEST_F(ExportMediaWriter, CancelLeavesThePreviousFileAndNoOther)
{
    wp::test::writePreviousExport(target);
    {
        KLExportMediaWriter writer(target);
        writer.setDelegate(&delegate);
        EXPECT_EQ(wp::test::exportFileBytes(target), "previous export") << "creating a writer deletes nothing";
        for (int i = 0; i < 10; ++i)
            writer.appendVideoFrame(picture(160, 120, i), pictureInfo(160, 120, kStart + i * 40));
        writer.cancelWriter();
        EXPECT_EQ(writer.status(), KLExportMediaWriter::Status::Cancelled);
        // Pictures after the cancel are not written.
        writer.appendVideoFrame(picture(160, 120, 0), pictureInfo(160, 120, kStart + 400));
        EXPECT_LE(writer.frameCount(), 10);
    }
    ASSERT_TRUE(ExportWriterWorker::waitForAll(std::chrono::seconds(30)));
    ASSERT_TRUE(wp::test::spinUntilQueuedWorkRan());
    EXPECT_FALSE(delegate.calls.contains("stop"));
    EXPECT_TRUE(log().contains("Writer Cancel"));
    EXPECT_EQ(wp::test::exportFileBytes(target), "previous export");
    EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(',').toStdString();

    // Without a previous file a cancel leaves none.
    QFile::remove(target);
    {
        KLExportMediaWriter writer(target);
        writer.appendVideoFrame(picture(160, 120, 0), pictureInfo(160, 120, kStart));
        writer.cancelWriter();
    }
    ASSERT_TRUE(ExportWriterWorker::waitForAll(std::chrono::seconds(30)));
    EXPECT_FALSE(QFile::exists(target));
    EXPECT_TRUE(strayFiles().isEmpty());
}

TEST_F(ExportMediaWriter, FailuresReportAndKeepThePreviousFile)
{
    // Set-up fails (no folder to write in): reported once, nothing written later.
    {
        const QString missing = dir.filePath(QStringLiteral("no-such-folder/export.mp4"));
        KLExportMediaWriter writer(missing);
        writer.setDelegate(&delegate);
        writer.appendVideoFrame(picture(160, 120, 0), pictureInfo(160, 120, kStart));
        writer.appendVideoFrame(picture(160, 120, 1), pictureInfo(160, 120, kStart + 40));
        ASSERT_TRUE(wp::test::spinUntil([&] { return !delegate.calls.isEmpty(); }));
        // The worker tells the stop once it has taken the second picture.
        writer.stopWriter();
        ASSERT_TRUE(delegate.waitForStop());
        EXPECT_EQ(delegate.calls, (QStringList{"setupFail", "stop"}));
        EXPECT_EQ(writer.frameCount(), 0);
        EXPECT_FALSE(QFile::exists(missing));
    }

    // Finishing fails (the movie cannot take the target's place): still a
    // stop, the thing at the target is untouched and no partial file stays.
    delegate.calls.clear();
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("export.mp4/kept")));
    {
        KLExportMediaWriter writer(target);
        writer.setDelegate(&delegate);
        for (int i = 0; i < 5; ++i)
            writer.appendVideoFrame(picture(160, 120, i), pictureInfo(160, 120, kStart + i * 40));
        writer.stopWriter();
        ASSERT_TRUE(delegate.waitForStop());
        EXPECT_EQ(writer.status(), KLExportMediaWriter::Status::Failed);
    }
    EXPECT_EQ(delegate.calls.last(), "stop");
    EXPECT_TRUE(log().contains("finishWriting returned NO, Status:3"));
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/kept")).isDir());
    EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(',').toStdString();
}

// An encoder slower than its feeder: the feeder is held back once the queue
// is full, and every picture still reaches the movie, in order.
class SlowEncoder : public ExportMediaWriter {
protected:
    void SetUp() override
    {
        ExportMediaWriter::SetUp();
        wp::KLExportTimings slow;
        slow.extraEncodeTimePerPicture = 0.005;
        wp::KLExportTimings::setCurrent(slow);
    }
    void TearDown() override
    {
        wp::KLExportTimings::setCurrent({});
        ExportMediaWriter::TearDown();
    }
};

TEST_F(SlowEncoder, EveryPictureReachesTheMovieInOrder)
{
    constexpr int kPictures = int(KLExportMediaWriter::kMaxQueuedPictures) * 2 + 5;
    KLExportMediaWriter writer(target);
    writer.setDelegate(&delegate);
    for (int i = 0; i < kPictures; ++i)
        writer.appendVideoFrame(picture(160, 120, i), pictureInfo(160, 120, kStart + i * 40));
    // The calls returned while the worker still had pictures to encode.
    EXPECT_LT(writer.frameCount(), kPictures);
    writer.stopWriter();
    ASSERT_TRUE(delegate.waitForStop());
    EXPECT_EQ(writer.frameCount(), kPictures);
    const MovieSummary movie = readMovie(target);
    ASSERT_TRUE(movie.opened);
    ASSERT_EQ(movie.videoTimes.size(), std::size_t(kPictures));
    for (int i = 0; i < kPictures; ++i)
        EXPECT_NEAR(movie.videoTimes[std::size_t(i)], i * 0.04, 1e-6) << "picture " << i;
}

TEST_F(SlowEncoder, CancelWhileTheWorkerIsBusyKeepsThePreviousFile)
{
    // A worker that went on through the queue would still be busy for at
    // least (kPictures - 1) * kDelay after the cancel, however fast the
    // machine; one that dropped it ends after the picture in hand (setting up
    // the encoder alone can take seconds under a sanitizer on a busy machine).
    constexpr int kPictures = 30;
    constexpr double kDelay = 0.5;
    static_assert(std::size_t(kPictures) < KLExportMediaWriter::kMaxQueuedPictures, "the calls must not wait");
    wp::KLExportTimings slower;
    slower.extraEncodeTimePerPicture = kDelay;
    wp::KLExportTimings::setCurrent(slower);
    wp::test::writePreviousExport(target);
    std::chrono::steady_clock::time_point cancelled;
    {
        KLExportMediaWriter writer(target);
        writer.setDelegate(&delegate);
        for (int i = 0; i < kPictures; ++i)
            writer.appendVideoFrame(picture(160, 120, i), pictureInfo(160, 120, kStart + i * 40));
        writer.stopWriter();
        cancelled = std::chrono::steady_clock::now();
        writer.cancelWriter();
        // The cancel usually comes while the worker sets the encoder up; what
        // the worker does next, to its end, neither undoes it nor reaches the
        // delegate.
        const auto workLeft = std::chrono::duration<double>((kPictures - 1) * kDelay);
        const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(
            workLeft - (std::chrono::steady_clock::now() - cancelled));
        EXPECT_TRUE(ExportWriterWorker::waitForAll(limit))
            << "the worker went on with the pictures queued before the cancel";
        ASSERT_TRUE(wp::test::spinUntilQueuedWorkRan());
        EXPECT_EQ(writer.status(), KLExportMediaWriter::Status::Cancelled);
        EXPECT_TRUE(delegate.calls.isEmpty()) << delegate.calls.join(',').toStdString();
        EXPECT_EQ(wp::test::exportFileBytes(target), "previous export");
    }
    ASSERT_TRUE(wp::test::spinUntilQueuedWorkRan());
    EXPECT_TRUE(delegate.calls.isEmpty()) << delegate.calls.join(',').toStdString();
    EXPECT_EQ(wp::test::exportFileBytes(target), "previous export");
    EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(',').toStdString();
}

TEST_F(SlowEncoder, AWriterGoneMidExportNeitherWaitsNorLosesTheMovie)
{
    constexpr int kPictures = 10;
    // Longer in the slower builds, so that the worker's work always outlasts
    // the few steps from the first picture to the check below.
    const double kDelay = wp::test::scaledSeconds(0.2);
    wp::KLExportTimings slower;
    slower.extraEncodeTimePerPicture = kDelay;
    wp::KLExportTimings::setCurrent(slower);
    wp::test::writePreviousExport(target);
    auto writer = std::make_unique<KLExportMediaWriter>(target);
    writer->setDelegate(&delegate);
    for (int i = 0; i < kPictures; ++i)
        writer->appendVideoFrame(picture(160, 120, i), pictureInfo(160, 120, kStart + i * 40));
    writer.reset();
    // Told by order, not by how long the reset took: an owner that had waited
    // would find the worker done.
    EXPECT_FALSE(ExportWriterWorker::waitForAll(std::chrono::milliseconds(0)))
        << "the owner's thread waited for the worker";
    ASSERT_TRUE(ExportWriterWorker::waitForAll(std::chrono::seconds(60)));
    // The worker completed the movie by itself and told nobody.
    ASSERT_TRUE(wp::test::spinUntilQueuedWorkRan());
    EXPECT_TRUE(delegate.calls.isEmpty()) << delegate.calls.join(',').toStdString();
    const MovieSummary movie = readMovie(target);
    ASSERT_TRUE(movie.opened);
    EXPECT_EQ(movie.videoTimes.size(), std::size_t(kPictures));
    EXPECT_TRUE(strayFiles().isEmpty()) << strayFiles().join(',').toStdString();
}

TEST_F(ExportMediaWriter, StopBeforeAnyPictureKeepsThePreviousFile)
{
    wp::test::writePreviousExport(target);
    KLExportMediaWriter writer(target);
    writer.setDelegate(&delegate);
    AudioInfo info;
    writer.appendAudioFrame(tone(info, kStart), info);
    writer.stopWriter();
    ASSERT_TRUE(delegate.waitForStop());
    EXPECT_EQ(delegate.calls, QStringList{"stop"});
    EXPECT_TRUE(log().contains("finishWriting returned NO, Status:0"));
    EXPECT_EQ(wp::test::exportFileBytes(target), "previous export");
}

// FFmpeg's own lines (libx264 tells its settings at every export) are debug
// lines of their category: off unless switched on, and then in their place.
TEST(ExportMediaWriterLog, FfmpegLinesAreDebugLinesOfTheirOwnCategory)
{
    const auto exportAndRead = [] {
        QTemporaryDir dir;
        RecordingDelegate delegate;
        ::testing::internal::CaptureStderr();
        {
            KLExportMediaWriter writer(dir.filePath(QStringLiteral("export.mp4")));
            writer.setDelegate(&delegate);
            for (int i = 0; i < 5; ++i)
                writer.appendVideoFrame(picture(160, 120, i), pictureInfo(160, 120, kStart + i * 40));
            writer.stopWriter();
            EXPECT_TRUE(delegate.waitForStop());
        }
        return ::testing::internal::GetCapturedStderr();
    };
    const std::string quiet = exportAndRead();
    EXPECT_EQ(quiet.find("libx264"), std::string::npos) << quiet;

    QLoggingCategory::setFilterRules(QStringLiteral("watchpost.media.ffmpeg.debug=true"));
    const std::string told = exportAndRead();
    QLoggingCategory::setFilterRules(QString());
    EXPECT_NE(told.find("watchpost.media.ffmpeg: [libx264 @ "), std::string::npos) << told;
}

} // namespace
