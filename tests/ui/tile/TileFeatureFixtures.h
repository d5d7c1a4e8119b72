/*
 * Builds servers and channels in memory for tile tests, with no login. configure writes a
 * ChannelSpec onto one channel: its id and address, monitor permission, capability and PTZ flags,
 * presets, manual-recording state and stream list. serverWith makes a two-channel server and
 * configures only channel 0. RecordingDelegate and FakeBrowser stand in for the main window and
 * the URL opener, and keep what a tile asked of them so tests can check it afterwards. click
 * drives a toolbar or PTZ button through the tile's own click handler.
 */
#pragma once

#include "TileFixtures.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRChannelCapability.h"
#include "service/records/KLNVRServer.h"
#include "service/records/KLStreamInformation.h"
#include "service/dataservice/KLURLOpener.h"
#include "ui/tile/KLPtzOverlay.h"
#include "ui/tile/KLTileToolbar.h"
#include "ui/tile/KLVideoViewController.h"
#include "ui/tile/KLViewControllerDelegate.h"
#include "ui/widgets/KLCustomizedButton.h"

#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace wp::test {

// One channel as the toolbar and menus see it. Live permission stays off by
// default, so a tile made over it never opens a stream.
struct ChannelSpec {
    // When false, configure skips the id, address and port setters, so the channel keeps them as
    // constructed.
    bool setUp = true;
    bool permission = false;
    bool audio = false;
    bool ptz = false;
    bool presetFlag = false;
    bool setPose = false;
    bool focus = false;
    bool continuousMove = false;
    QStringList presets;
    int manualRecording = 0;
    // The number of stream entries configure builds; zero leaves the channel with an empty stream
    // list.
    int streams = 1;
};

inline void configure(KLNVRChannel &channel, const ChannelSpec &spec)
{
    if (spec.setUp) {
        // The id comes from the channel's sort order; serverWith's channel 0 gets "cam-0".
        channel.setMUMSID(QStringLiteral("cam-%1").arg(channel.mSortOrder()));
        channel.setMIPAddress(QStringLiteral("127.0.0.2"));
        channel.setMnPort(8080);
    }
    channel.setMMonitorPermission(spec.permission);
    // A new capability object on each call, so configuring again replaces the audio and PTZ flags
    // instead of adding to them.
    auto capability = std::make_shared<KLNVRChannelCapability>();
    capability->setAudio(spec.audio);
    capability->setPtz(spec.ptz);
    channel.setMCapability(capability);
    PTZCapbility flags;
    flags.preset = spec.presetFlag;
    flags.setPose = spec.setPose;
    flags.focus = spec.focus;
    flags.continuousMove = spec.continuousMove;
    channel.setMPTZCapbility(flags);
    channel.setPresetArray(spec.presets);
    channel.setMManualRecordingStatus(spec.manualRecording);
    QList<std::shared_ptr<KLStreamInformation>> streams;
    const char *codecs[] = {"k264", "kIVG", "kMP4"};
    // Stream ids start at 1, codecs cycle through the three names and resolution counts down;
    // streams = 3 gives ids 1, 2, 3 with k264, kIVG, kMP4 and resolutions 5, 4, 3.
    for (int i = 0; i < spec.streams; ++i) {
        auto stream = std::make_shared<KLStreamInformation>(i + 1);
        stream->setFCC(QLatin1String(codecs[i % 3]));
        stream->setMResolution(5 - i);
        streams << stream;
    }
    channel.replaceStreamInfo(streams);
}

// A server (Orvo unless told otherwise) whose channel 0 follows `spec`.
inline std::shared_ptr<KLNVRServer> serverWith(const ChannelSpec &spec, bool orvo = true)
{
    auto server = std::make_shared<KLNVRServer>(QStringLiteral("127.0.0.1"), 9, false);
    server->setUserName(QStringLiteral("admin"), QStringLiteral("admin-pass"));
    // "5.2.0" is the Orvo version and "4.1.0" the other; only this version string tells the two
    // kinds apart here.
    server->setMSystemVersion(orvo ? QStringLiteral("5.2.0") : QStringLiteral("4.1.0"));
    // Two channels, so channel 1 stays as the constructor left it and can serve as an unconfigured
    // neighbour.
    for (int i = 0; i < 2; ++i)
        server->addChannel(std::make_shared<KLNVRChannel>(QStringLiteral("Cam %1").arg(i + 1), i, server));
    configure(*server->channelAt(0), spec);
    return server;
}

// Notes what a tile asks of the main window.
struct RecordingDelegate : KLViewControllerDelegate {
    void userChangedSelection(qint64 windowIndex, qint64 filteredIndex) override
    {
        selections.emplace_back(windowIndex, filteredIndex);
    }
    void cropModeEnabledNotify() override { ++cropModeNotices; }
    void popupPlaybackWindow(const std::shared_ptr<KLNVRServer> &server,
                             const std::shared_ptr<KLNVRChannel> &channel) override
    {
        playbackRequests.emplace_back(server, channel);
    }
    void popupSnapshotWindow(const QImage &picture) override { snapshots << picture; }
    void popupIPCAMHomePageWindow(const QString &url) override { homePages << url; }
    void changePlaybackAudioStatus(bool enable) override { playbackAudio << enable; }

    std::vector<std::pair<qint64, qint64>> selections;
    int cropModeNotices = 0;
    std::vector<std::pair<std::shared_ptr<KLNVRServer>, std::shared_ptr<KLNVRChannel>>> playbackRequests;
    QList<QImage> snapshots;
    QStringList homePages;
    QList<bool> playbackAudio;
};

// Clicks a toolbar or PTZ button as the button itself reports a click.
inline void click(KLVideoViewController &tile, qint64 tag)
{
    KLCustomizedButton *button = tile.toolbar()->existingButton(tag);
    // The toolbar is searched first, then the PTZ overlay, so a tag found in both resolves to the
    // toolbar's button.
    if (!button)
        button = tile.ptzOverlay()->button(tag);
    // A failed ASSERT here returns only from click, not from the calling test; callers wrap click
    // in ASSERT_NO_FATAL_FAILURE to stop there.
    ASSERT_NE(button, nullptr) << "no button " << tag;
    // Goes through customBtnClickedInside, the handler a real click reaches, so a hidden or
    // unpainted button still acts.
    tile.customBtnClickedInside(button);
}

// Records the addresses the tile asks to open instead of opening them.
struct FakeBrowser : KLURLOpener {
    // Stored fully encoded, so a user name such as ops@site appears as ops%40site in the recorded
    // address.
    void openURL(const QUrl &url) override { opened << url.toString(QUrl::FullyEncoded); }
    QStringList opened;
};

} // namespace wp::test
