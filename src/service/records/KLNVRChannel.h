#pragma once

#include "service/records/GuardedProperty.h"
#include "service/records/PTZCapbility.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

class KLEdgeRecordingTimeData;
class KLNVRChannelCapability;
class KLNVRServer;
class KLStreamInformation;

// One camera slot of a server, identified by its 0-based sort order.
class KLNVRChannel {
public:
    // Day key -> entries "folder/file name".
    using RecFileIndex = QMap<QString, QStringList>;

    KLNVRChannel(const QString &name, qint64 sortOrder, const std::shared_ptr<KLNVRServer> &server);
    KLNVRChannel(const KLNVRChannel &) = delete;
    KLNVRChannel &operator=(const KLNVRChannel &) = delete;

    qint64 mSortOrder() const { return mSortOrder_; }
    // The server this channel belongs to; null once the server is gone.
    std::shared_ptr<KLNVRServer> mServer() const { return mServer_.lock(); }

    // A camera is assigned to the slot.
    bool isSettingAble() const;
    bool hasMultiStream() const;
    // Forgets the assigned camera; ports, permissions, statuses, PTZ flags,
    // the alarm recording index and the edge spans stay.
    void resetChannelInfo();

    QList<std::shared_ptr<KLStreamInformation>> mArrayStreamInfo() const;
    void replaceStreamInfo(const QList<std::shared_ptr<KLStreamInformation>> &newStreams);
    QStringList mArrayPreset() const;
    void setPresetArray(const QStringList &newPresets);

    // Stores the files one listing found in the directory `path` under the
    // day key. A directory listed again replaces its earlier entries, so a
    // day queried twice holds each file once.
    void addRecFilesName(const QStringList &names, const QString &path, const QString &dayKey, bool isAlarm);
    // The entries (sorted as text) from the first well-formed one that ends
    // after `time` to the end of the index; empty when none ends after it.
    QStringList getRecFileNameFromTime(const QDateTime &time, bool usingAlarm) const;
    // Takes the spans of one answer of the camera-edge query, sorted by
    // start: an answer of a newer request replaces the spans, one of the same
    // request (another day of it) is merged in, one of an older request is
    // dropped. True when the spans were taken.
    bool takeEdgeRecordingData(const QList<std::shared_ptr<KLEdgeRecordingTimeData>> &spans, quint64 generation);

private:
    mutable std::mutex mLock;
    const qint64 mSortOrder_;
    const std::weak_ptr<KLNVRServer> mServer_;
    QList<std::shared_ptr<KLStreamInformation>> mArrayStreamInfo_;
    QStringList mArrayPreset_;
    quint64 mEdgeGeneration_ = 0;

    KL_GUARDED_PROPERTY(QString, mChannelName, setMChannelName);
    KL_GUARDED_PROPERTY(QString, mBrand, setMBrand);
    KL_GUARDED_PROPERTY(QString, mUMSID, setMUMSID);
    KL_GUARDED_PROPERTY(QString, mIPAddress, setMIPAddress);
    KL_GUARDED_PROPERTY(qint64, mnPort, setMnPort) = 0;
    KL_GUARDED_PROPERTY(QString, mWanIPAddress, setMWanIPAddress);
    KL_GUARDED_PROPERTY(qint64, mnWanPort, setMnWanPort) = 0;
    KL_GUARDED_PROPERTY(QString, mUserName, setMUserName);
    KL_GUARDED_PROPERTY(QString, mPassword, setMPassword);
    KL_GUARDED_PROPERTY(bool, mIsNoDriver, setMIsNoDriver) = false;
    KL_GUARDED_PROPERTY(int, mRecordingStatus, setMRecordingStatus) = 0;
    KL_GUARDED_PROPERTY(int, mManualRecordingStatus, setMManualRecordingStatus) = 0;
    KL_GUARDED_PROPERTY(int, mEventTriggerStatus, setMEventTriggerStatus) = 0;
    KL_GUARDED_PROPERTY(int, mConnectionStatus, setMConnectionStatus) = 0;
    KL_GUARDED_PROPERTY(bool, mMonitorPermission, setMMonitorPermission) = false;
    KL_GUARDED_PROPERTY(bool, mPlaybackAuthorization, setMPlaybackAuthorization) = false;
    KL_GUARDED_PROPERTY(bool, mPTZAuthorization, setMPTZAuthorization) = false;
    KL_GUARDED_PROPERTY(bool, mAudioAuthorization, setMAudioAuthorization) = false;
    KL_GUARDED_PROPERTY(std::shared_ptr<KLNVRChannelCapability>, mCapability, setMCapability);
    KL_GUARDED_PROPERTY(PTZCapbility, mPTZCapbility, setMPTZCapbility);
    KL_GUARDED_PROPERTY(RecFileIndex, mDictionaryRecFiles, setMDictionaryRecFiles);
    KL_GUARDED_PROPERTY(RecFileIndex, mDictionaryAlarmRecFiles, setMDictionaryAlarmRecFiles);
    KL_GUARDED_PROPERTY(QList<std::shared_ptr<KLEdgeRecordingTimeData>>, mArrayEdgeRecodingData,
                        setMArrayEdgeRecodingData);
};
