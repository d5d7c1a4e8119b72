// wp-probe live against the simulator: pictures, statuses and the channel's
// audio saved as a WAV file that carries the camera's tone.
#include "LiveTestSupport.h"
#include "NvrSim.h"
#include "ToneFit.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace wp::test {
namespace {

// Runs wp-probe live for three seconds on the H264 channel with audio. The output must show
// statuses 1 and 2, more than 10 pictures and the channel's size and name. The saved PNG must have
// the live size, and the WAV must be 8 kHz mono 16-bit carrying the camera's tone.
TEST(WpProbeLive, ShowsPicturesAndSavesTheAudioAsWav)
{
    NvrSim sim(liveScenario());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wavPath = dir.filePath(QStringLiteral("audio.wav"));
    const QString pngPath = dir.filePath(QStringLiteral("last.png"));

    QProcess probe;
    probe.start(QStringLiteral(WP_PROBE_PATH),
                {"live", "--host", "127.0.0.1", "--port", QString::number(sim.httpPort()), "--user", "admin",
                 "--password", "admin-pass", "--channel", QString::number(kH264), "--audio", "--seconds", "3",
                 "--wav", wavPath, "--save-png", pngPath});
    // A process that has not ended within 120 seconds fails the test.
    ASSERT_TRUE(probe.waitForFinished(120000));
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    ASSERT_EQ(probe.exitCode(), 0) << out.toStdString() << probe.readAllStandardError().toStdString();

    EXPECT_TRUE(out.contains(QStringLiteral("status 1\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("status 2\n"))) << out.toStdString();
    // MultilineOption lets ^ match at each line start; the first capture is the picture count.
    const auto pictures = QRegularExpression(QStringLiteral("^pictures (\\d+) "), QRegularExpression::MultilineOption).match(out);
    ASSERT_TRUE(pictures.hasMatch()) << out.toStdString();
    EXPECT_GT(pictures.captured(1).toInt(), 10);
    EXPECT_TRUE(out.contains(QStringLiteral("\"dwHeight\":%1,\"dwWidth\":%2").arg(kLiveHeight).arg(kLiveWidth)))
        << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("\"name\":\"Cam H264\""))) << out.toStdString();
    EXPECT_EQ(QImage(pngPath).size(), QSize(kLiveWidth, kLiveHeight));

    // The G.711 mu-law audio, expanded: 8 kHz mono 16-bit.
    QFile wav(wavPath);
    ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
    const QByteArray bytes = wav.readAll();
    // More than the 44-byte header plus 8000 bytes, which is a quarter of a second at 16000 bytes
    // a second.
    ASSERT_GT(bytes.size(), 44 + 8000);
    EXPECT_EQ(bytes.left(4), "RIFF");
    EXPECT_EQ(bytes.mid(8, 8), "WAVEfmt ");
    // The RIFF size counts the bytes after the "RIFF" tag and the size field itself, so it is the
    // file length minus 8.
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 4), quint32(bytes.size() - 8));
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 20), 1);    // linear PCM
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 22), 1);    // channels
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 24), 8000u);
    // 8000 samples a second × 1 channel × 2 bytes = 16000.
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 28), 16000u); // bytes a second
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 32), 2);    // block
    EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 34), 16);
    EXPECT_EQ(bytes.mid(36, 4), "data");
    // The data chunk's size is all the bytes after the 44-byte header, so nothing trails the
    // samples.
    EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 40), quint32(bytes.size() - 44));
    const std::vector<double> samples = firstChannel(bytes.mid(44), 1);
    // The last 800 samples are the last tenth of a second at 8 kHz.
    const std::vector<double> tenth(samples.end() - 800, samples.end());
    EXPECT_GT(fitTone(tenth, kToneHz, 8000).share, 0.95);
    // The amplitude must be within 10% of the camera's tone amplitude.
    EXPECT_NEAR(fitTone(tenth, kToneHz, 8000).amplitude, kToneAmplitude, 0.1 * kToneAmplitude);
}

// A non-numeric channel is a usage error: exit 64, with the option named on standard error.
TEST(WpProbeLive, RefusesABadChannel)
{
    QProcess probe;
    probe.start(QStringLiteral(WP_PROBE_PATH), {"live", "--host", "127.0.0.1", "--port", "1", "--user", "admin",
                                                "--password", "x", "--channel", "first"});
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitCode(), 64);
    EXPECT_TRUE(probe.readAllStandardError().contains("--channel"));
}

} // namespace
} // namespace wp::test
