#pragma once

#include <QString>

// Keeps secrets out of every line Qt's message handler writes, Qt's own
// included (its desktop services quote the address they could not open,
// which may carry a session id): session ids, passwords in an address or a
// query, and authorisation headers become "***".
//
// It masks to the last line of the process: lines logged from static
// destructors, exit handlers and other threads at exit need nothing that the
// exit destroys.
//
// Threads: install() once on the main thread before other threads log; the
// filter itself runs on whichever thread logs.
class MessageSecretFilter {
public:
    static void install();
    static QString filtered(const QString &line);
};
