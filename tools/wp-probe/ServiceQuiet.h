#pragma once

#include "ProbeSession.h"

#include "dataservice/KLDataService.h"

#include <QElapsedTimer>

// Turns the main loop until the service has had no server query (and, with
// `recordingLists`, no recording-file listing) waiting or running for a while,
// so that every answer of a command has been stored. False on the time-out.
inline bool waitServiceQuiet(ProbeSession &session, bool recordingLists)
{
    constexpr qint64 kQuietMilliseconds = 1500;
    const KLDataService &service = KLDataService::sharedInstance();
    QElapsedTimer quiet;
    quiet.start();
    return session.runUntil([&] {
        if (service.pendingOperationCount() != 0 || (recordingLists && service.pendingRecordingListCount() != 0))
            quiet.restart();
        return quiet.elapsed() >= kQuietMilliseconds;
    });
}
