#pragma once

// What the movie writer tells its owner, on the thread that feeds it. The
// writer sends the first five; the last two belong to the protocol of the
// export road and are not sent by the writer.
class KLExportMediaWriterDelegate {
public:
    virtual ~KLExportMediaWriterDelegate() = default;
    virtual void notifySetupWriterSuccess() = 0;
    virtual void notifySetupWriterFail() = 0;
    virtual void notifyWriterStartWriting() = 0;
    virtual void notifyWriteOneFrameSucces() = 0;
    virtual void notifyExportMediaStop() = 0;
    virtual void notifyExportMediaFinished() = 0;
    virtual void notifyExportMediaCanceled() = 0;
};
