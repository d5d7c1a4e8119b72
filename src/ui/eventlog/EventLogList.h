#pragma once

#include <QHash>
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
// (eventDictArray), oldest first, each sequence number once: a server may
// send a number again with a changed record, and the store then keeps the
// newer record under it, so the list does too. The list does not exist
// until the first update creates it.
// Threads: main thread only; records are shared with the event-log store.
class EventLogList {
public:
    bool exists() const { return exists_; }
    void create() { exists_ = true; }
    // True when the record's sequence number was not listed yet. A listed
    // number keeps its place and shows this record from now on.
    bool add(const std::shared_ptr<KLLogEvent> &event);
    // Every listed number that `records` holds shows that record from now on;
    // nothing is added or removed.
    void refresh(const QList<std::shared_ptr<KLLogEvent>> &records);
    void clear();

    qsizetype count() const { return logEventArray.size(); }
    // Row k of the window: the newest event first.
    const EventRow &newestFirst(qsizetype k) const { return eventDictArray[count() - 1 - k]; }
    const QList<std::shared_ptr<KLLogEvent>> &events() const { return logEventArray; }

private:
    void replaceAt(qsizetype index, const std::shared_ptr<KLLogEvent> &event);

    bool exists_ = false;
    QList<std::shared_ptr<KLLogEvent>> logEventArray;
    QList<EventRow> eventDictArray;
    // Sequence number -> its place in both lists.
    QHash<QString, qsizetype> listedAt_;
};

} // namespace wp::ui
