#pragma once

#include "service/core/KLError.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class KLNVRServer;
class KLLogEvent;
class KLEdgeRecordingTimeData;

// How queued server operations report to the data service. Every handler is
// optional: the defaults do nothing, so an operation may call any of them.
// Reports arrive on the reporting operation's thread (its queue thread, the
// HTTP client's network thread, or the main thread for transport failures).
class KLOperationDelegate {
public:
    virtual ~KLOperationDelegate() = default;

    // `event` is null for a change without a name; `object` is the report's
    // object (the login error), absent when the report has none.
    virtual void NVRInformationChanged(const QString &operationClassName, const std::shared_ptr<KLNVRServer> &server,
                                       const QString &event, const std::optional<KLError> &object)
    {
        (void)operationClassName, (void)server, (void)event, (void)object;
    }
    virtual void ChannelInformationChanged(const QString &operationClassName, const std::shared_ptr<KLNVRServer> &server,
                                           qint64 channelId, const QString &event)
    {
        (void)operationClassName, (void)server, (void)channelId, (void)event;
    }
    virtual void notifyAll(const std::shared_ptr<KLNVRServer> &server) { (void)server; }
    virtual void notifyStatus(const std::shared_ptr<KLNVRServer> &server) { (void)server; }
    // A status notice came within the status refresh interval: the refresh
    // it asks for is due `delaySeconds` from now.
    virtual void notifyStatusLater(const std::shared_ptr<KLNVRServer> &server, double delaySeconds)
    {
        (void)server, (void)delaySeconds;
    }
    virtual void awakeNotifyCGIOfNVR(const std::shared_ptr<KLNVRServer> &server) { (void)server; }
    virtual void updateLogInfoOfNVR(const std::shared_ptr<KLNVRServer> &server,
                                    const QList<std::shared_ptr<KLLogEvent>> &logEvents)
    {
        (void)server, (void)logEvents;
    }
    // An event-log query came too soon after the previous one and sent
    // nothing: the news it was queued for is still unread.
    virtual void logQueryTooSoon(const std::shared_ptr<KLNVRServer> &server) { (void)server; }
    // An event-log query brought no readable answer (`reason`: the request
    // failed, the reply had an error status or was no event-log document).
    // The query has given its window back: the next one asks for it again.
    virtual void logQueryFailed(const std::shared_ptr<KLNVRServer> &server, const KLError &reason)
    {
        (void)server, (void)reason;
    }
    virtual void requestPtzControl(const std::shared_ptr<KLNVRServer> &server, qint64 channelId, qint64 command,
                                   qint64 argument1, qint64 argument2)
    {
        (void)server, (void)channelId, (void)command, (void)argument1, (void)argument2;
    }
    virtual void requestMrecControl(const std::shared_ptr<KLNVRServer> &server, qint64 channelId, qint64 command)
    {
        (void)server, (void)channelId, (void)command;
    }
    // A manual-recording command of the channel (its sort order) was
    // answered a while ago (told on the main thread): the status is to be
    // read, and manualRecordingCommandEnded reported once that read is over.
    virtual void notifyStatusAfterManualRecording(const std::shared_ptr<KLNVRServer> &server, qint64 channelId)
    {
        (void)server, (void)channelId;
    }
    // A manual-recording command of the channel has run its course: the
    // status read after it is over, whatever it found, or the command failed
    // and no read follows.
    virtual void manualRecordingCommandEnded(const std::shared_ptr<KLNVRServer> &server, qint64 channelId)
    {
        (void)server, (void)channelId;
    }
    // Recording lists: the hour directories of a day ("path=..." of the day),
    // the files of one directory (its path, the 0-based channel), and the
    // spans the camera recorded itself for the 0-based channel. `generation`
    // tells the spans of one request from those of an earlier one.
    virtual void notifyRecFileHourDirs(const QStringList &hourDirs, const QString &pathParams,
                                       const std::shared_ptr<KLNVRServer> &server, bool isAlarmOnly)
    {
        (void)hourDirs, (void)pathParams, (void)server, (void)isAlarmOnly;
    }
    virtual void notifyRecFiles(const QStringList &fileNames, const QString &inPath, qint64 channelIdx,
                                const std::shared_ptr<KLNVRServer> &server, bool isAlarmOnly)
    {
        (void)fileNames, (void)inPath, (void)channelIdx, (void)server, (void)isAlarmOnly;
    }
    virtual void notifyEdgeRecordingDataOfNVR(const std::shared_ptr<KLNVRServer> &server, qint64 chIdx,
                                              const QList<std::shared_ptr<KLEdgeRecordingTimeData>> &data,
                                              quint64 generation)
    {
        (void)server, (void)chIdx, (void)data, (void)generation;
    }

protected:
    KLOperationDelegate() = default;
    KLOperationDelegate(const KLOperationDelegate &) = default;
    KLOperationDelegate &operator=(const KLOperationDelegate &) = default;
};
