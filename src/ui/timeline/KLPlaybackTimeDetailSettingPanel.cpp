/*
 * Runs a window-modal dialog in which four pickers give the begin and end of a playback range. OK
 * builds both date-times, checks them with refusalOf, and either shows the reason in the warning
 * label or passes the range to the delegate. Cancel, Escape and the close button all report a
 * cancel to the delegate instead of closing. Every delegate call goes through callDelegate, which
 * blocks nested calls and survives the delegate deleting the panel during the call.
 */
#include "ui/timeline/KLPlaybackTimeDetailSettingPanel.h"

#include "ui/timeline/KLPlaybackTimeDetailSettingPanelDelegate.h"
#include "service/util/KLNVRDateExtensions.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimeEdit>

#include <algorithm>

namespace {

// The longest range a playback session is opened over.
constexpr qint64 kLongestRangeSeconds = 86400;

// Why a chosen range cannot be played; nothing when it can.
QString refusalOf(const QDateTime &begin, const QDateTime &end)
{
    // The recorder refuses a range that ends before it begins, without a word
    // the user could act on: the panel says it instead.
    if (!begin.isValid() || !end.isValid() || end <= begin)
        return KLPlaybackTimeDetailSettingPanel::tr("The end of the range must come after its begin.");
    // Exactly 24 hours passes: midnight to the next midnight is 86400 seconds and is accepted,
    // while one second more is refused.
    if (begin.secsTo(end) > kLongestRangeSeconds)
        return KLPlaybackTimeDetailSettingPanel::tr("The range to play may be at most 24 hours long.");
    return {};
}

// Builds the moment from the picker's year, month and day and the time's hour, minute and second,
// so milliseconds in the time picker are dropped.
QDateTime dateFrom(const QDateEdit &day, const QTimeEdit &time)
{
    const QDate d = day.date();
    const QTime t = time.time();
    return KLNVRDateExtensions::getDateWithoutTimeZoneOfYear(d.year(), d.month(), d.day(), t.hour(), t.minute(),
                                                             t.second());
}

} // namespace

// Every widget is parented to the dialog, so Qt deletes them with it.
KLPlaybackTimeDetailSettingPanel::KLPlaybackTimeDetailSettingPanel(QWidget *parent)
    : QDialog(parent),
      datepickerStartDate_(new QDateEdit(this)),
      datepickerStartTime_(new QTimeEdit(this)),
      datepickerEndDate_(new QDateEdit(this)),
      datepickerEndTime_(new QTimeEdit(this)),
      lblDurationWarning_(new QLabel(this))
{
    setWindowTitle(tr("Playback Range"));
    setWindowModality(Qt::WindowModal);

    for (QDateEdit *picker : {datepickerStartDate_, datepickerEndDate_}) {
        picker->setCalendarPopup(true);
        picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    for (QTimeEdit *picker : {datepickerStartTime_, datepickerEndTime_})
        picker->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    lblDurationWarning_->setStyleSheet(QStringLiteral("color: #e5484d;"));
    lblDurationWarning_->setWordWrap(true);
    // Stays hidden until an OK finds a refusal.
    lblDurationWarning_->hide();

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Begin"), this), 0, 0);
    grid->addWidget(datepickerStartDate_, 0, 1);
    grid->addWidget(datepickerStartTime_, 0, 2);
    grid->addWidget(new QLabel(tr("End"), this), 1, 0);
    grid->addWidget(datepickerEndDate_, 1, 1);
    grid->addWidget(datepickerEndTime_, 1, 2);

    auto *cancel = new QPushButton(tr("Cancel"), this);
    auto *ok = new QPushButton(tr("OK"), this);
    // Enter in the dialog presses OK.
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &KLPlaybackTimeDetailSettingPanel::btnCancelClicked);
    connect(ok, &QPushButton::clicked, this, &KLPlaybackTimeDetailSettingPanel::btnOKClicked);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);

    // The warning sits between the pickers and the buttons, so showing it pushes the buttons down.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(lblDurationWarning_);
    layout->addLayout(buttons);
}

KLPlaybackTimeDetailSettingPanel::~KLPlaybackTimeDetailSettingPanel() = default;

void KLPlaybackTimeDetailSettingPanel::btnOKClicked()
{
    const QDateTime begin = dateFrom(*datepickerStartDate_, *datepickerStartTime_);
    const QDateTime end = dateFrom(*datepickerEndDate_, *datepickerEndTime_);
    const QString refusal = refusalOf(begin, end);
    // Set on every OK, so a corrected range clears the earlier message.
    lblDurationWarning_->setText(refusal);
    lblDurationWarning_->setHidden(refusal.isEmpty());
    // A refused range, or a missing delegate, sends nothing and leaves the panel open.
    if (!refusal.isEmpty() || !delegate_)
        return;
    // The texts come from the begin pickers directly, zero-padded: hour 9, minute 7, second 2
    // gives "09:07:02".
    const QDate day = datepickerStartDate_->date();
    const QTime time = datepickerStartTime_->time();
    const QString dayText = QString::asprintf("%04i.%02i.%02i", day.year(), day.month(), day.day());
    const QString timeText = QString::asprintf("%02i:%02i:%02i", time.hour(), time.minute(), time.second());
    // Capturing by reference is fine because callDelegate runs the call before returning.
    callDelegate([&](KLPlaybackTimeDetailSettingPanelDelegate &delegate) {
        delegate.playbackDateSettingsPanelComfirmDateWithString(dayText, timeText, begin, end);
    });
}

void KLPlaybackTimeDetailSettingPanel::proposeRange(const QDateTime &begin, const QDateTime &end)
{
    // The pickers show the user's own wall time.
    const QDateTime localBegin = begin.toLocalTime();
    // Compared as moments, then converted: a begin of 08:00 with an end two days later shows 08:00
    // on the next day. An end before the begin is kept, so OK will warn about it.
    const QDateTime proposedEnd = std::min(end, begin.addSecs(kLongestRangeSeconds)).toLocalTime();
    datepickerStartDate_->setDate(localBegin.date());
    datepickerStartTime_->setTime(localBegin.time());
    datepickerEndDate_->setDate(proposedEnd.date());
    datepickerEndTime_->setTime(proposedEnd.time());
    // Clears a warning left by an earlier OK.
    lblDurationWarning_->hide();
}

bool KLPlaybackTimeDetailSettingPanel::isPlayableRange(const QDateTime &begin, const QDateTime &end)
{
    return refusalOf(begin, end).isEmpty();
}

void KLPlaybackTimeDetailSettingPanel::btnCancelClicked()
{
    // Cancel only reports; the delegate decides whether the panel closes.
    callDelegate([](KLPlaybackTimeDetailSettingPanelDelegate &delegate) { delegate.playbackDateSettingsPanelCancel(); });
}

void KLPlaybackTimeDetailSettingPanel::reject()
{
    // Inside a delegate call this really closes the panel. Routing it to btnCancelClicked there
    // would be ignored by callDelegate, so the panel would stay open.
    if (m_inDelegateCall)
        QDialog::reject();
    else
        btnCancelClicked();
}

// The delegate may end the panel, or delete it, from inside the call.
template <class Call> void KLPlaybackTimeDetailSettingPanel::callDelegate(Call call)
{
    // A call made from inside the delegate is dropped rather than forwarded again.
    if (!delegate_ || m_inDelegateCall)
        return;
    // The guard becomes null if the delegate deletes the panel, so the flag is not written to
    // freed memory.
    const QPointer<KLPlaybackTimeDetailSettingPanel> self(this);
    m_inDelegateCall = true;
    call(*delegate_);
    if (self)
        m_inDelegateCall = false;
}
