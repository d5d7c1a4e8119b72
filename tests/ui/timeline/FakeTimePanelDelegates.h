/*
 * Delegate doubles for the time panels that append one short string per callback to calls, so
 * tests compare the calls with an expected QStringList. The date-range double also keeps the
 * confirmed begin and end. When endPanel is set, it rejects that panel from inside the callback,
 * so a test can see the panel ended by its delegate during the call.
 */
#pragma once

#include "ui/timeline/KLPlaybackTimeDetailSettingPanel.h"
#include "ui/timeline/KLPlaybackTimeDetailSettingPanelDelegate.h"
#include "ui/timeline/KLPlaybackTimePanelDelegate.h"

#include <QStringList>

class RecordingTimePanelDelegate final : public KLPlaybackTimePanelDelegate {
public:
    QStringList calls;
    void btnCalendarclicked() override { calls << QStringLiteral("calendar"); }
    void btnDateBeforeclicked() override { calls << QStringLiteral("dateBefore"); }
    void btnDateAfterclicked() override { calls << QStringLiteral("dateAfter"); }
};

// Ends the panel the way a window does, with reject(), when endPanel is set.
class RecordingDateRangeDelegate final : public KLPlaybackTimeDetailSettingPanelDelegate {
public:
    QStringList calls;
    QDateTime begin;
    QDateTime end;
    KLPlaybackTimeDetailSettingPanel *endPanel = nullptr;

    bool playbackDateSettingsPanelComfirmDateWithString(const QString &date, const QString &time,
                                                        const QDateTime &dateBegin, const QDateTime &dateEnd) override
    {
        calls << QStringLiteral("confirm %1 %2").arg(date, time);
        begin = dateBegin;
        end = dateEnd;
        if (endPanel)
            endPanel->reject();
        return true;
    }
    void playbackDateSettingsPanelCancel() override
    {
        calls << QStringLiteral("cancel");
        if (endPanel)
            endPanel->reject();
    }
};
