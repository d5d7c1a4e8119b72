#pragma once

#include <QObject>
#include <QPointer>

#include <chrono>

class QTimer;

namespace wp::ui {
class MainWindowModel;
struct MainWindowSheets;
} // namespace wp::ui

// The toolbar's sequence: a repeating timer that steps the live grid through
// its pages, one every `settingsTimerInterval` seconds while it is on, and
// the interval sheet that sets that pace (3 to 9999 seconds).
//
// Threads: main thread only. Owned by the main window's controller, which
// outlives it together with the grid's model and the sheets; the timer is
// its own. The page selector follows the model, not this class.
class SequentialPagingController : public QObject {
    Q_OBJECT
public:
    // Sets the interval sheet to the first interval, 5 seconds.
    SequentialPagingController(wp::ui::MainWindowModel &model, const wp::ui::MainWindowSheets &sheets);
    ~SequentialPagingController() override;

    bool bIsSequentialMode() const { return bIsSequentialMode_; }
    qint64 settingsTimerInterval() const { return settingsTimerInterval_; }
    // How long one second of the interval lasts (tests shorten it).
    void setSequentialSecond(std::chrono::milliseconds second) { sequentialSecond_ = second; }

    // The toolbar's sequence button.
    void toggleSequentialMode();
    // The sequence is off and no page change is pending.
    void stopSequence();
    void timerFired();

    // The interval sheet.
    void controlTextDidChange();
    void btnIntervalOKClicked();
    void btnIntervalCancelClicked();

private:
    void startSequenceTimer();
    void stopSequenceTimer();

    wp::ui::MainWindowModel &model_;
    const wp::ui::MainWindowSheets &sheets_;
    bool bIsSequentialMode_ = false;
    qint64 settingsTimerInterval_;
    QPointer<QTimer> timer_;
    std::chrono::milliseconds sequentialSecond_{1000};
};
