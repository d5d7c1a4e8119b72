#pragma once

#include "service/core/KLError.h"

#include <QtGlobal>

#include <memory>

class KLNVRServer;

// A listener of the data service: the windows that hear about server and
// channel changes. Every handler is optional; the defaults do nothing, so a
// listener overrides only the ones it wants. Channel handlers take the
// channel's sort order first, then its server.
//
// notifyIsSettingAbleChanged has a server and a channel form: a listener that
// overrides one adds `using KLDataServiceDelegate::notifyIsSettingAbleChanged;`.
//
// Threads: every handler runs on the main thread, except the three recording
// handlers, which run on the thread that produced the result.
class KLDataServiceDelegate {
public:
    virtual ~KLDataServiceDelegate() = default;

    // Login results and the end of a channel-connection pass that changed a
    // channel. A login refused over the server's certificate has one of the
    // certificate codes of KLError.h and carries the certificate's fingerprint.
    virtual void notifyLoginSuccess(const std::shared_ptr<KLNVRServer> &server) { (void)server; }
    virtual void notifyLoginFail(const KLError &error) { (void)error; }
    virtual void notifyIsSettingAbleChanged(const std::shared_ptr<KLNVRServer> &server) { (void)server; }

    virtual void notifyNVRInformationChanged(const std::shared_ptr<KLNVRServer> &server) { (void)server; }
    virtual void notifyChannelInformationChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server)
    {
        (void)channelIdx, (void)server;
    }
    virtual void notifyGetRecfileNamesOfChannelIdx(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server,
                                                   bool isAlarm)
    {
        (void)channelIdx, (void)server, (void)isAlarm;
    }
    virtual void notifyGetEdgeRecordingDataOfChannelIdx(qint64 channelIdx,
                                                        const std::shared_ptr<KLNVRServer> &server)
    {
        (void)channelIdx, (void)server;
    }
    // Every recording-file list asked for has been answered or has failed:
    // none waits or runs (a list with no files is told of only here).
    virtual void notifyRecordingListsFinished() {}
    // The server's event log could not be read: a query failed and so did
    // the tries again after it (`reason`: why the last one failed). Records
    // since the last good read are not lost: the next query, which the
    // server's next news brings, asks for them. On the main thread.
    virtual void notifyEventLogUnreadable(const std::shared_ptr<KLNVRServer> &server, const KLError &reason)
    {
        (void)server, (void)reason;
    }

    virtual void notifyChannelAuthenChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server)
    {
        (void)channelIdx, (void)server;
    }
    virtual void notifyMonitorPermissionChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server)
    {
        (void)channelIdx, (void)server;
    }
    virtual void notifyChannelStatusChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server)
    {
        (void)channelIdx, (void)server;
    }
    // A manual-recording command of the channel has run its course: the
    // status read after it is over, or the command failed and none follows.
    // The channel's manual-recording state is then the recorder's latest
    // word, changed or not (a change was told as a status change first).
    virtual void notifyManualRecordingCommandEnded(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server)
    {
        (void)channelIdx, (void)server;
    }
    virtual void notifyCapabilityAudioChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server)
    {
        (void)channelIdx, (void)server;
    }
    virtual void notifyCapabilityPTZChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server)
    {
        (void)channelIdx, (void)server;
    }
    virtual void notifyPTZCapbilitiesChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server)
    {
        (void)channelIdx, (void)server;
    }
    virtual void notifyMultiStreamInformationChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server)
    {
        (void)channelIdx, (void)server;
    }
    virtual void notifyPresetArrayChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server)
    {
        (void)channelIdx, (void)server;
    }
    virtual void notifyIsSettingAbleChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server)
    {
        (void)channelIdx, (void)server;
    }
    virtual void notifyPlaybackPermissionChanged(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server)
    {
        (void)channelIdx, (void)server;
    }
    virtual void notifyChannelRemove(qint64 channelIdx, const std::shared_ptr<KLNVRServer> &server)
    {
        (void)channelIdx, (void)server;
    }

protected:
    KLDataServiceDelegate() = default;
    KLDataServiceDelegate(const KLDataServiceDelegate &) = default;
    KLDataServiceDelegate &operator=(const KLDataServiceDelegate &) = default;
};
