#pragma once

// The states of an export that its manager reports to its delegate.
enum class ExportReportCode : int {
    SetupWriterSuccess = 0, // file, video and audio set up
    WriterStartWriting = 1, // writing started at the first picture
    ExportMediaFinished = 2, // no writer sends it
    SetupWriterFail = 3,
    SessionError = 4, // a session command failed, or the stream broke off
};
