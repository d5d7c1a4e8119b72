// wp-probe ptz: sends one PTZ command of a channel and prints its presets.
#include "ProbeCommand.h"
#include "ProbeSession.h"

#include "service/dataservice/KLDataService.h"
#include "service/records/KLNVRChannel.h"
#include "service/records/KLNVRServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <optional>

namespace {

// Returns the fallback when the option is absent, and empty when it is present but not an integer:
// a missing --arg1 gives -1, "--arg1 x" gives nothing.
std::optional<qint64> number(const ProbeOptions &options, const QString &name, qint64 fallback)
{
    if (!options.has(name))
        return fallback;
    bool ok = false;
    const qint64 value = options.value(name).toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

int runPtz(const ProbeOptions &options)
{
    const auto channel = number(options, QStringLiteral("channel"), -1);
    const auto command = number(options, QStringLiteral("command"), -1);
    const auto argument1 = number(options, QStringLiteral("arg1"), -1);
    const auto argument2 = number(options, QStringLiteral("arg2"), -1);
    // channel and command must be given and not negative. arg1 and arg2 may be missing or any
    // integer, including negative ones.
    if (!channel || *channel < 0 || !command || *command < 0 || !argument1 || !argument2) {
        ProbeSession::printError(QStringLiteral(
            "wp-probe ptz: needs --channel (from 0) and --command, and numbers for --arg1 and --arg2"));
        return 64;
    }

    ProbeSession session(options);
    // A non-zero login status becomes the exit status as it is.
    if (const int status = session.login())
        return status;
    // The index is checked against the channel list the login loaded, so this must follow login.
    const std::shared_ptr<KLNVRChannel> record = session.server()->channelAt(*channel);
    if (!record) {
        ProbeSession::printError(QStringLiteral("wp-probe ptz: the server has no channel %1").arg(*channel));
        return 64;
    }
    // The presets are read from the channel record only after the service is quiet, so they are
    // whatever the service stored after this command.
    KLDataService::sharedInstance().requestPtzControl(session.server(), *channel, *command, *argument1, *argument2);
    if (!session.waitUntilQuiet(false)) {
        ProbeSession::printError(QStringLiteral("wp-probe ptz: no answer within %1 s").arg(options.timeoutSeconds));
        return 2;
    }
    // Numbers go in as double because that is the JSON number type of QJsonValue.
    const QJsonObject result{{QStringLiteral("channel"), double(*channel)},
                             {QStringLiteral("command"), double(*command)},
                             {QStringLiteral("presets"), QJsonArray::fromStringList(record->mArrayPreset())}};
    std::fputs(QJsonDocument(result).toJson(QJsonDocument::Indented).constData(), stdout);
    return 0;
}

// The file-scope registrar adds the command during static initialisation, before main parses
// options.
const ProbeCommandRegistrar ptzRegistrar({QStringLiteral("ptz"),
                                       QStringLiteral(R"(ptz --channel C --command N [--arg1 A] [--arg2 B]
  Sends PTZ command N of channel C (from 0) with its arguments (a negative
  or missing argument is left out): 0-3, 10 and 11 move (arg1 23 to move
  continuously), 12 goes to the preset of row A (from 0), 14 centres on the
  point A B of a 640x480 picture, 15 reads the preset list. A move with
  command 23 is stopped a second later.

  Output: {"channel", "command", "presets": [names after the command]})"),
                                       runPtz});

} // namespace
