/*
 * Turns a server record, its channels and its event log entries into one JSON object.
 * RecordsJson::server combines three parts: the server's own fields, one object per channel in the
 * server's channel order, and the events the log manager holds for that server. Each helper maps
 * one record type field by field. Nested records, such as camera, permissions and status, become
 * sub-objects. Times are written as ISO 8601 in UTC.
 */
#include "RecordsJson.h"

#include "service/eventlog/KLLogEvent.h"
#include "service/eventlog/KLNVRLogEventManager.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRChannelCapability.h"
#include "service/records/KLNVRServer.h"
#include "service/records/KLStreamInformation.h"

#include <QJsonArray>

namespace {

QJsonObject serverFields(const KLNVRServer &server)
{
    return QJsonObject{
        {QStringLiteral("address"), server.mIPAdderss()},
        {QStringLiteral("port"), server.mPort()},
        {QStringLiteral("ssl"), server.mSSL()},
        {QStringLiteral("serverName"), server.mServerName()},
        {QStringLiteral("model"), server.mModel()},
        {QStringLiteral("systemVersion"), server.mSystemVersion()},
        {QStringLiteral("buildNumber"), server.mBuildNumber()},
        {QStringLiteral("isOrvo"), server.isOrvo()},
        {QStringLiteral("diskStatus"), server.mDiskStatus()},
        {QStringLiteral("diskUsage"), server.mDiskUsage()},
        {QStringLiteral("diskSize"), server.mDiskSize()},
    };
}

QJsonObject capabilityFields(const KLNVRChannelCapability &capability)
{
    // One boolean per alarm entry, in the capability's order.
    QJsonArray alarms;
    for (bool alarm : capability.alarm())
        alarms.append(alarm);
    return QJsonObject{
        {QStringLiteral("motion_dection"), capability.motion_dection()},
        {QStringLiteral("audio"), capability.audio()},
        {QStringLiteral("audio_out"), capability.audio_out()},
        {QStringLiteral("audio_out_type"), capability.audio_out_type()},
        {QStringLiteral("motion_detection_setting_supported"), capability.motion_detection_setting_supported()},
        {QStringLiteral("video_setting_supported"), capability.video_setting_supported()},
        {QStringLiteral("ptz"), capability.ptz()},
        {QStringLiteral("fisheye_type"), capability.mFisheyeType()},
        {QStringLiteral("alarm"), alarms},
    };
}

QJsonObject ptzFields(const PTZCapbility &ptz)
{
    return QJsonObject{
        {QStringLiteral("pan"), ptz.pan},
        {QStringLiteral("tilt"), ptz.tilt},
        {QStringLiteral("zoom"), ptz.zoom},
        {QStringLiteral("focus"), ptz.focus},
        {QStringLiteral("preset"), ptz.preset},
        {QStringLiteral("home"), ptz.home},
        {QStringLiteral("setPose"), ptz.setPose},
        {QStringLiteral("tracking"), ptz.tracking},
        {QStringLiteral("continuousMove"), ptz.continuousMove},
        {QStringLiteral("continuousMoveX"), ptz.continuousMoveX},
    };
}

// index is the channel's position in the server's list. sortOrder is written separately and may
// differ from it.
QJsonObject channelFields(qsizetype index, const KLNVRChannel &channel)
{
    QJsonArray streams;
    // Each stream carries both the raw codec and resolution values and the names the
    // stream-information helpers give them.
    for (const auto &stream : channel.mArrayStreamInfo()) {
        streams.append(QJsonObject{
            {QStringLiteral("streamId"), stream->mStreamId()},
            {QStringLiteral("codec"), stream->mFCC()},
            {QStringLiteral("codecName"), KLStreamInformation::fourcccodeName(stream->mFCC())},
            {QStringLiteral("resolution"), stream->mResolution()},
            {QStringLiteral("resolutionName"), KLStreamInformation::stringDisplayResolution(stream->mResolution())},
        });
    }
    // A channel without a capability record gets an empty "capability" object instead of failing.
    const auto capability = channel.mCapability();
    return QJsonObject{
        {QStringLiteral("index"), index},
        {QStringLiteral("sortOrder"), channel.mSortOrder()},
        {QStringLiteral("name"), channel.mChannelName()},
        {QStringLiteral("isSettingAble"), channel.isSettingAble()},
        {QStringLiteral("noDriver"), channel.mIsNoDriver()},
        {QStringLiteral("camera"),
         QJsonObject{
             {QStringLiteral("brand"), channel.mBrand()},
             {QStringLiteral("umsid"), channel.mUMSID()},
             {QStringLiteral("ipAddress"), channel.mIPAddress()},
             {QStringLiteral("port"), channel.mnPort()},
             {QStringLiteral("wanIpAddress"), channel.mWanIPAddress()},
             {QStringLiteral("wanPort"), channel.mnWanPort()},
             {QStringLiteral("userName"), channel.mUserName()},
         }},
        {QStringLiteral("permissions"),
         QJsonObject{
             {QStringLiteral("monitor"), channel.mMonitorPermission()},
             {QStringLiteral("playback"), channel.mPlaybackAuthorization()},
             {QStringLiteral("ptz"), channel.mPTZAuthorization()},
             {QStringLiteral("audio"), channel.mAudioAuthorization()},
         }},
        {QStringLiteral("status"),
         QJsonObject{
             {QStringLiteral("recording"), channel.mRecordingStatus()},
             {QStringLiteral("manualRecording"), channel.mManualRecordingStatus()},
             {QStringLiteral("eventTrigger"), channel.mEventTriggerStatus()},
             {QStringLiteral("connection"), channel.mConnectionStatus()},
         }},
        {QStringLiteral("streams"), streams},
        {QStringLiteral("capability"), capability ? capabilityFields(*capability) : QJsonObject()},
        {QStringLiteral("ptzCapbility"), ptzFields(channel.mPTZCapbility())},
        {QStringLiteral("presets"), QJsonArray::fromStringList(channel.mArrayPreset())},
    };
}

// date_time is converted to UTC before formatting, so the output does not depend on the local time
// zone.
QJsonObject eventFields(const KLLogEvent &event)
{
    return QJsonObject{
        {QStringLiteral("seq_num"), event.seq_num()},
        {QStringLiteral("eventId"), event.eventId()},
        {QStringLiteral("type"), event.type()},
        {QStringLiteral("cameraNum"), event.cameraNum()},
        {QStringLiteral("level"), event.level()},
        {QStringLiteral("date_time"), event.date_time().toUTC().toString(Qt::ISODate)},
        {QStringLiteral("message"), event.message()},
        {QStringLiteral("isDiskEvent"), event.isDiskEvent()},
    };
}

} // namespace

// server is dereferenced without a check, so it must not be null.
QJsonObject RecordsJson::server(const std::shared_ptr<KLNVRServer> &server, const KLNVRLogEventManager &eventLog)
{
    QJsonArray channels;
    const auto list = server->mArrayChannels();
    // Every entry in the channel list is dereferenced, so none may be null.
    for (qsizetype i = 0; i < list.size(); ++i)
        channels.append(channelFields(i, *list[i]));
    QJsonArray events;
    // Events keep the order in which getLogEventsOfNVR returns them for this server.
    for (const auto &event : eventLog.getLogEventsOfNVR(server))
        events.append(eventFields(*event));
    return QJsonObject{
        {QStringLiteral("server"), serverFields(*server)},
        {QStringLiteral("channels"), channels},
        {QStringLiteral("events"), events},
    };
}
