#pragma once

#include <QDateTime>
#include <QString>

// The times of a recording-file index entry: "<dir>/yyyy-MM-dd HH-mm-ss~HH-mm-ss.ext",
// the date being the ten characters before the first space and the ending
// (the extension with its dot) four characters long. Times are in GMT.
class KLRecFileName {
public:
    // Invalid start and end when the entry does not follow the format. A file
    // whose end time is not after its start runs past midnight and ends on
    // the following day.
    static KLRecFileName fromEntry(const QString &entry);

    bool isValid() const { return start.isValid() && end.isValid(); }

    QDateTime start;
    QDateTime end;
};
