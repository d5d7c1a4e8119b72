#pragma once

#include "media/export/ExportReportCode.h"

#include <cstdint>

class KLExportMediaManager;

// What an export manager tells its window, on the main thread.
class KLExportMediaManagerDelegate {
public:
    virtual ~KLExportMediaManagerDelegate() = default;
    // The session is open: the window calls startExportMedia().
    virtual void notifyReadyForExportMedia(KLExportMediaManager &manager) = 0;
    // The export ended and its file is at the target; once per export. An
    // export of a range without recordings ends here too, with no file written.
    virtual void notifyExportMediaFinished(KLExportMediaManager &manager) = 0;
    // Part of the protocol; the manager does not send it.
    virtual void notifyExportMediaManagerClose(KLExportMediaManager &manager) = 0;
    virtual void report(ExportReportCode code, KLExportMediaManager &manager) = 0;
    // Whole percent of the range written, rising strictly.
    virtual void notifyExportMediaProgress(std::int64_t percent, KLExportMediaManager &manager) = 0;
};
