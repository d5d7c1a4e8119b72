#pragma once

#include <QList>
#include <QString>

#include <memory>

class KLLogEvent;

namespace wp::ui {

// One row of the event list, in the four column identifiers' terms.
struct EventRow {
    QString type;
    QString camera;   // the camera number, from 1
    QString datetime; // "yyyy-MM-dd HH:mm:ss", UTC
    QString message;

    // The value under "type", "camera", "datetime" or "message"; empty for
    // any other identifier.
    QString value(const QString &columnIdentifier) const;
    static EventRow of(const KLLogEvent &event);
};

// The events the main window lists (logEventArray) and their rows
// (eventDictArray), oldest first, each record once: records are matched by
// identity, as they have no value equality. The list does not exist until
// the first update creates it.
// Threads: main thread only; records are shared with the event-log store.
class EventLogList {
public:
    bool exists() const { return exists_; }
    void create() { exists_ = true; }
    // False (nothing changes) when this very record is listed already.
    bool add(const std::shared_ptr<KLLogEvent> &event);
    void clear();

    qsizetype count() const { return logEventArray.size(); }
    // Row k of the window: the newest event first.
    const EventRow &newestFirst(qsizetype k) const { return eventDictArray[count() - 1 - k]; }
    const QList<std::shared_ptr<KLLogEvent>> &events() const { return logEventArray; }

private:
    bool exists_ = false;
    QList<std::shared_ptr<KLLogEvent>> logEventArray;
    QList<EventRow> eventDictArray;
};

} // namespace wp::ui
