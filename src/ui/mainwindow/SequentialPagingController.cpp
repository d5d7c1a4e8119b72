/*
 * Runs the toolbar's sequence: while it is on, a QTimer owned by this controller fires once per
 * interval and asks the model for its next sequential page. The interval sheet's field, picker and
 * buttons set that interval. The timer is made anew on each start and deleted on each stop;
 * timer_, a QPointer, goes null with it, so a stop with no timer running deletes nothing.
 * timerFired checks bIsSequentialMode_, so a timeout that arrives after the flag was cleared
 * changes no page.
 */
#include "ui/mainwindow/SequentialPagingController.h"

#include "ui/mainwindow/MainWindowModel.h"
#include "ui/mainwindow/MainWindowSheets.h"
#include "ui/widgets/KLNumberFormatter.h"

#include <QDateTimeEdit>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

using namespace wp::ui;

namespace {

// Interval bounds and first value, counted in units of sequentialSecond_.
constexpr qint64 kIntervalMinimum = 3;
constexpr qint64 kIntervalMaximum = 9999;
constexpr qint64 kInitialInterval = 5;

} // namespace

SequentialPagingController::SequentialPagingController(MainWindowModel &model, const MainWindowSheets &sheets)
    : model_(model), sheets_(sheets)
{
    using C = SequentialPagingController;
    // Clamped once the typing is done: clamped on every keystroke, 10 could
    // not be typed, its 1 becoming 3 at once.
    connect(sheets_.tfInterval, &QLineEdit::editingFinished, this, &C::controlTextDidChange);
    connect(sheets_.btnIntervalOK, &QPushButton::clicked, this, &C::btnIntervalOKClicked);
    connect(sheets_.btnIntervalCancel, &QPushButton::clicked, this, &C::btnIntervalCancelClicked);

    // Puts the first interval in the field and runs the clamp once so the picker matches it; the
    // header gives settingsTimerInterval_ no default, so it is set here.
    sheets_.tfInterval->setText(QString::number(kInitialInterval));
    controlTextDidChange();
    settingsTimerInterval_ = kInitialInterval;
}

SequentialPagingController::~SequentialPagingController() = default;

void SequentialPagingController::toggleSequentialMode()
{
    if (bIsSequentialMode_) {
        bIsSequentialMode_ = false;
        stopSequenceTimer();
    } else {
        startSequenceTimer();
        bIsSequentialMode_ = true;
    }
}

void SequentialPagingController::stopSequence()
{
    bIsSequentialMode_ = false;
    stopSequenceTimer();
}

void SequentialPagingController::startSequenceTimer()
{
    // Any running timer goes first, so a restart never leaves two timers firing.
    stopSequenceTimer();
    auto *timer = new QTimer(this);
    // Milliseconds per second times seconds: with the default 1000 ms and an interval of 5, this
    // is 5000 ms.
    timer->setInterval(sequentialSecond_ * settingsTimerInterval_);
    connect(timer, &QTimer::timeout, this, &SequentialPagingController::timerFired);
    timer->start();
    timer_ = timer;
}

void SequentialPagingController::stopSequenceTimer()
{
    delete timer_;
}

void SequentialPagingController::timerFired()
{
    if (!bIsSequentialMode_)
        return;
    model_.changeMonitorViewContentToPage(model_.nextSequentialPage(), 0);
}

void SequentialPagingController::controlTextDidChange()
{
    QLineEdit *field = sheets_.tfInterval;
    // A number past the maximum is the maximum, however long.
    const qint64 clamped = std::max(KLNumberFormatter::valueOf(field->text(), kIntervalMaximum), kIntervalMinimum);
    // The field is rewritten only when its text differs from the clamped value; a value under 3 is
    // raised to 3 by the max above.
    if (field->text() != QString::number(clamped))
        field->setText(QString::number(clamped));
    sheets_.pickerInterval->setDate(QDate(int(clamped), 1, 1));
}

void SequentialPagingController::btnIntervalOKClicked()
{
    // Clamps the field first, so the value read next lies within 3 to 9999.
    controlTextDidChange();
    settingsTimerInterval_ = KLNumberFormatter::valueOf(sheets_.tfInterval->text(), kIntervalMaximum);
    // Restarting only when the sequence is on makes a new interval count from a full period; when
    // the sequence is off, no timer is left behind.
    stopSequenceTimer();
    if (bIsSequentialMode_)
        startSequenceTimer();
    sheets_.panelInterval->accept();
}

void SequentialPagingController::btnIntervalCancelClicked()
{
    sheets_.panelInterval->accept();
}
