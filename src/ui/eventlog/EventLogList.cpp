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
    return {event.type(), QString::number(event.cameraNum()),
            event.date_time().toTimeZone(QTimeZone::utc()).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            event.message()};
}

bool EventLogList::add(const std::shared_ptr<KLLogEvent> &event)
{
    if (!event || logEventArray.contains(event))
        return false;
    eventDictArray.append(EventRow::of(*event));
    logEventArray.append(event);
    return true;
}

void EventLogList::clear()
{
    logEventArray.clear();
    eventDictArray.clear();
}

} // namespace wp::ui
