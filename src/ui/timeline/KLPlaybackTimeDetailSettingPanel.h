#pragma once

#include <QDialog>

class KLPlaybackTimeDetailSettingPanelDelegate;
class QDateEdit;
class QLabel;
class QTimeEdit;

// The window in which the user picks the begin and end of a range to play,
// at most 24 hours long and ending after it begins. OK with another range
// shows a warning that says what is wrong and sends nothing; the panel stays
// open until its delegate ends it. Window-modal on the window that opens it.
// Main thread only; the delegate is not owned.
class KLPlaybackTimeDetailSettingPanel : public QDialog {
    Q_OBJECT

public:
    explicit KLPlaybackTimeDetailSettingPanel(QWidget *parent = nullptr);
    ~KLPlaybackTimeDetailSettingPanel() override;

    void setDelegate(KLPlaybackTimeDetailSettingPanelDelegate *delegate) { delegate_ = delegate; }
    KLPlaybackTimeDetailSettingPanelDelegate *delegate() const { return delegate_; }

    // Only the day of the date pickers and the time of day of the time
    // pickers are read.
    QDateEdit *datepickerStartDate() const { return datepickerStartDate_; }
    QTimeEdit *datepickerStartTime() const { return datepickerStartTime_; }
    QDateEdit *datepickerEndDate() const { return datepickerEndDate_; }
    QTimeEdit *datepickerEndTime() const { return datepickerEndTime_; }
    QLabel *lblDurationWarning() const { return lblDurationWarning_; }

    // Puts a range into the pickers, its end brought to at most 24 hours
    // after its begin, and hides the warning.
    void proposeRange(const QDateTime &begin, const QDateTime &end);
    // Whether OK takes that range: it ends after it begins, at most 24 hours later.
    static bool isPlayableRange(const QDateTime &begin, const QDateTime &end);

    void btnOKClicked();
    void btnCancelClicked();

    // Escape and the window's close button mean Cancel. From inside a
    // delegate call it ends the panel, as done() and hide() do.
    void reject() override;

private:
    template <class Call> void callDelegate(Call call);

    bool m_inDelegateCall = false;
    KLPlaybackTimeDetailSettingPanelDelegate *delegate_ = nullptr;
    QDateEdit *datepickerStartDate_;
    QTimeEdit *datepickerStartTime_;
    QDateEdit *datepickerEndDate_;
    QTimeEdit *datepickerEndTime_;
    QLabel *lblDurationWarning_;
};
