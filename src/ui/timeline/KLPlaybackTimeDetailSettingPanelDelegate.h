#pragma once

#include <QDateTime>
#include <QString>

// The date-range panel's choice, reported to the playback window. Called on
// the main thread from the panel's buttons; the panel does not own it. The
// panel never closes itself: the delegate ends it.
class KLPlaybackTimeDetailSettingPanelDelegate {
public:
    virtual ~KLPlaybackTimeDetailSettingPanelDelegate() = default;

    // OK with a range that ends after it begins, at most 24 hours later: the begin day
    // "yyyy.MM.dd", the begin time "HH:mm:ss", and both dates as chosen. The
    // panel ignores the answer.
    virtual bool playbackDateSettingsPanelComfirmDateWithString(const QString &date, const QString &time,
                                                                const QDateTime &dateBegin,
                                                                const QDateTime &dateEnd) = 0;
    virtual void playbackDateSettingsPanelCancel() = 0;
};
