#pragma once

#include "service/records/GuardedProperty.h"

#include <QList>

#include <mutex>

// Camera capabilities of one channel as the server reports them.
class KLNVRChannelCapability {
public:
    KLNVRChannelCapability() = default;
    KLNVRChannelCapability(const KLNVRChannelCapability &) = delete;
    KLNVRChannelCapability &operator=(const KLNVRChannelCapability &) = delete;

    // Alarm input n (from 1) replaces entry n-1 when that entry exists; any
    // other n appends, so inputs reported out of order or with gaps land in
    // report order.
    void setAlarmWithNum(qint64 num, bool value);
    // The flag of alarm input n (from 1), or -1 when there is no such entry.
    int getAlarmWithNum(qint64 num) const;
    QList<bool> alarm() const;

private:
    mutable std::mutex mLock;
    QList<bool> mAlarm;

    KL_GUARDED_PROPERTY(bool, motion_dection, setMotion_dection) = false;
    KL_GUARDED_PROPERTY(bool, audio, setAudio) = false;
    KL_GUARDED_PROPERTY(bool, audio_out, setAudio_out) = false;
    KL_GUARDED_PROPERTY(qint64, audio_out_type, setAudio_out_type) = 0;
    KL_GUARDED_PROPERTY(bool, motion_detection_setting_supported,
                        setMotion_detection_setting_supported) = false;
    KL_GUARDED_PROPERTY(bool, video_setting_supported, setVideo_setting_supported) = false;
    KL_GUARDED_PROPERTY(bool, ptz, setPtz) = false;
    KL_GUARDED_PROPERTY(qint64, mFisheyeType, setMFisheyeType) = -1;
};
