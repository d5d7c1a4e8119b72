#pragma once

#include <QByteArray>
#include <QString>

// The short text reply of a playback command: a free first line, the
// server's code on the second, and the session id on the third for opens.
struct KLPlaybackReply {
    bool ok = false;         // two lines or more and a code of 0 or above
    int code = 0;            // the second line's number; 0 without a second line
    QString sessionID;       // the third line without its line ending; null when absent or blank

    static KLPlaybackReply parse(const QByteArray &body);
};
