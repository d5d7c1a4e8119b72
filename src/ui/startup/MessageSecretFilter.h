#pragma once

#include <QString>

// Keeps secrets out of every line Qt's message handler writes, Qt's own
// included (its desktop services quote the address they could not open,
// which may carry a session id): session ids, passwords in an address or a
// query, and authorisation headers become "***".
//
// Threads: install() once on the main thread before other threads log; the
// filter itself runs on whichever thread logs.
class MessageSecretFilter {
public:
    static void install();
    static QString filtered(const QString &line);
};
