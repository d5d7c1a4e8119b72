/*
 * Keeps the listed events and their display rows in two parallel lists, with a map from sequence
 * number to index. add(), refresh() and replaceAt() update all three together, so an index from
 * listedAt_ addresses the same entry in both lists.
 */
#include "ui/eventlog/EventLogList.h"

#include "service/eventlog/KLLogEvent.h"

#include <QTimeZone>

namespace wp::ui {

QString EventRow::value(const QString &columnIdentifier) const
{
    if (columnIdentifier == QLatin1String("type"))
        return type;
    if (columnIdentifier == QLatin1String("camera"))
        return camera;
    if (columnIdentifier == QLatin1String("datetime"))
        return datetime;
    if (columnIdentifier == QLatin1String("message"))
        return message;
    return {};
}

EventRow EventRow::of(const KLLogEvent &event)
{
    // A row is built once, when its record is listed or replaced; the timestamp is converted to
    // UTC before it is formatted.
    return {event.type(), QString::number(event.cameraNum()),
            event.date_time().toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            event.message()};
}

void EventLogList::replaceAt(qsizetype index, const std::shared_ptr<KLLogEvent> &event)
{
    // The same pointer again leaves the row as it is; a different record at that index rebuilds
    // it.
    if (logEventArray[index] == event)
        return;
    logEventArray[index] = event;
    eventDictArray[index] = EventRow::of(*event);
}

bool EventLogList::add(const std::shared_ptr<KLLogEvent> &event)
{
    // A null record is neither listed nor counted as new.
    if (!event)
        return false;
    const auto listed = listedAt_.constFind(event->seq_num());
    if (listed != listedAt_.cend()) {
        replaceAt(listed.value(), event);
        return false;
    }
    // The new index is the size before both appends, so the fourth event gets 3.
    listedAt_.insert(event->seq_num(), logEventArray.size());
    eventDictArray.append(EventRow::of(*event));
    logEventArray.append(event);
    return true;
}

void EventLogList::refresh(const QList<std::shared_ptr<KLLogEvent>> &records)
{
    for (const auto &record : records) {
        // Null records and unlisted numbers are skipped, so refresh never grows the list.
        if (!record)
            continue;
        const auto listed = listedAt_.constFind(record->seq_num());
        if (listed != listedAt_.cend())
            replaceAt(listed.value(), record);
    }
}

void EventLogList::clear()
{
    logEventArray.clear();
    eventDictArray.clear();
    // Clearing the map too means numbers seen before are added again as new.
    listedAt_.clear();
}

} // namespace wp::ui
