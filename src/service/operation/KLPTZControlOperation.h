#pragma once

#include "service/operation/KLReplyOutcome.h"
#include "service/operation/KLWatchpostBaseOperation.h"

#include <QByteArray>
#include <QStringList>

#include <optional>

class KLCommandSequence;
class KLNVRChannel;

// Sends one PTZ command of a channel through "ptz.cgi"; for the preset-list
// command (15) it also reads the channel's preset names.
class KLPTZControlOperation : public KLWatchpostBaseOperation {
public:
    static constexpr qint64 kCommandPresetList = 15;

    // `channelId` is the channel's sort order. A negative argument is absent;
    // 0 is a value (the first preset, the first row or column of the
    // picture). A channel that is not in the server's list leaves the
    // operation without a query, so it cancels at start.
    KLPTZControlOperation(std::shared_ptr<KLNVRServer> server, qint64 channelId, qint64 command, qint64 argument1,
                          qint64 argument2);

    // Sends only once every command queued before it in `sequence` has been sent.
    void setCommandSequence(std::shared_ptr<KLCommandSequence> sequence, quint64 place);

    void start() override;
    void requestFinished(wp::HttpRequest &request) override;

    // Logs the reply; for the preset list, stores changed names and reports them.
    KLReplyOutcome handleReply(const QByteArray &body);

    qint64 currentCommand() const { return currentCommand_; }

    // The preset names of a command-15 reply; nullopt when the reply is no
    // preset list: its header is not three digits, an entry is none of the
    // list's tokens, or the last entry runs past the end (a list cut short).
    static std::optional<QStringList> presetArrayFromReply(const QString &reply);

private:
    std::shared_ptr<KLNVRChannel> mChannel;
    std::shared_ptr<KLCommandSequence> mSequence;
    quint64 mPlace = 0;
    const qint64 currentCommand_;
};
