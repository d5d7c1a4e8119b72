#pragma once

#include "service/records/GuardedProperty.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>

class KLNVRChannel;

// One recording server the user is logged in to, identified by address and port.
class KLNVRServer {
public:
    // More channels than any recorder has: a channel count read from a reply
    // is capped here, so a malformed or hostile reply cannot make the client
    // create channels until memory runs out.
    static constexpr qint64 kMaxChannelCount = 1024;

    KLNVRServer(const QString &address, qint64 port, bool enableSSL);
    KLNVRServer(const KLNVRServer &) = delete;
    KLNVRServer &operator=(const KLNVRServer &) = delete;

    // Refuses (and stores nothing) when the user name is null or empty; a null
    // password is kept as the empty text.
    bool setUserName(const QString &userName, const QString &password);
    QString mUserName() const;
    QString mPassword() const;

    // The newer server family (version 5.0.0 or later, or not read yet).
    bool isOrvo() const;

    qint64 channelCount() const;
    // Appends the channel when its sort order is at or beyond the list's end,
    // otherwise replaces the channel at that index; a negative sort order has
    // no place in the list and is not stored.
    void addChannel(const std::shared_ptr<KLNVRChannel> &channel);
    // Null when there is no channel at that index.
    std::shared_ptr<KLNVRChannel> channelAt(qint64 index) const;
    // A snapshot: later additions do not show up in it.
    QList<std::shared_ptr<KLNVRChannel>> mArrayChannels() const;
    // One character per channel, "-" for a slot without a camera driver;
    // ignored unless the length matches the channel list.
    void setChannelSettings(const QString &settings);

private:
    mutable std::mutex mLock;
    QString mUserName_;
    QString mPassword_;
    QList<std::shared_ptr<KLNVRChannel>> mArrayChannels_;

    KL_GUARDED_PROPERTY(QString, mIPAdderss, setMIPAdderss);
    KL_GUARDED_PROPERTY(qint64, mPort, setMPort) = 0;
    KL_GUARDED_PROPERTY(bool, mSSL, setMSSL) = false;
    KL_GUARDED_PROPERTY(QString, mServerName, setMServerName);
    KL_GUARDED_PROPERTY(QString, mModel, setMModel);
    KL_GUARDED_PROPERTY(QString, mSystemVersion, setMSystemVersion);
    KL_GUARDED_PROPERTY(QString, mBuildNumber, setMBuildNumber);
    KL_GUARDED_PROPERTY(qint64, mDiskStatus, setMDiskStatus) = 0;
    KL_GUARDED_PROPERTY(qint64, mDiskUsage, setMDiskUsage) = 0;
    KL_GUARDED_PROPERTY(QString, mDiskSize, setMDiskSize) = QStringLiteral("0");
    KL_GUARDED_PROPERTY(QDateTime, mLoginTime, setMLoginTime);
    KL_GUARDED_PROPERTY(QDateTime, mLastQueryLogTime, setMLastQueryLogTime);
    // Session id of this server's last session-id login; never shared with another server.
    KL_GUARDED_PROPERTY(QString, mSid, setMSid);
    KL_GUARDED_PROPERTY(bool, mNotifyalive, setMNotifyalive) = false;
};
