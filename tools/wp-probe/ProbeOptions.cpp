#include "ProbeOptions.h"

std::optional<ProbeOptions> ProbeOptions::parse(const QStringList &arguments, QString &error, bool &help)
{
    help = false;
    ProbeOptions options;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            help = true;
            return std::nullopt;
        }
        if (argument == QLatin1String("--ssl")) {
            options.ssl = true;
            continue;
        }
        if (!argument.startsWith(QLatin1String("--"))) {
            if (!options.command.isEmpty()) {
                error = QStringLiteral("unexpected argument: %1").arg(argument);
                return std::nullopt;
            }
            options.command = argument;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            error = QStringLiteral("%1 needs a value").arg(argument);
            return std::nullopt;
        }
        const QString value = arguments[++i];
        bool ok = true;
        if (argument == QLatin1String("--host"))
            options.host = value;
        else if (argument == QLatin1String("--port"))
            options.port = value.toInt(&ok);
        else if (argument == QLatin1String("--user"))
            options.user = value;
        else if (argument == QLatin1String("--password"))
            options.password = value;
        else if (argument == QLatin1String("--pin"))
            options.pin = value;
        else if (argument == QLatin1String("--timeout"))
            options.timeoutSeconds = value.toDouble(&ok);
        else {
            error = QStringLiteral("unknown option: %1").arg(argument);
            return std::nullopt;
        }
        if (!ok) {
            error = QStringLiteral("%1 needs a number").arg(argument);
            return std::nullopt;
        }
    }
    if (options.command != QLatin1String("login")) {
        error = options.command.isEmpty() ? QStringLiteral("no command given")
                                          : QStringLiteral("unknown command: %1").arg(options.command);
        return std::nullopt;
    }
    if (options.host.isEmpty() || options.port <= 0 || options.port > 65535 || options.user.isEmpty()) {
        error = QStringLiteral("login needs --host, --port (1-65535) and --user");
        return std::nullopt;
    }
    if (options.timeoutSeconds <= 0) {
        error = QStringLiteral("--timeout must be above 0");
        return std::nullopt;
    }
    return options;
}

QString ProbeOptions::usage()
{
    return QStringLiteral(R"(Usage: wp-probe login --host HOST --port PORT --user USER --password PASSWORD
                [--ssl] [--pin FINGERPRINT] [--timeout SECONDS]

Logs in to a recording server through the data service, waits until the login
chain is quiet (no server query waiting or running; the long poll does not
count), prints the records as one JSON document on standard output and logs
out.

Options:
  --ssl              use HTTPS
  --pin FINGERPRINT  trust the server certificate with this SHA-256
                     fingerprint ("AB:CD:...") although it does not verify
  --timeout SECONDS  give up after this long (default 60)

Output (keys of each object in alphabetical order, four-space indentation):
  {
    "server": {"address", "port", "ssl", "serverName", "model",
               "systemVersion", "buildNumber", "isOrvo", "diskStatus",
               "diskUsage", "diskSize"},
    "channels": [ one object per channel in list order:
      {"index", "sortOrder", "name", "isSettingAble", "noDriver",
       "camera": {"brand", "umsid", "ipAddress", "port", "wanIpAddress",
                  "wanPort", "userName"},
       "permissions": {"monitor", "playback", "ptz", "audio"},
       "status": {"recording", "manualRecording", "eventTrigger",
                  "connection"},
       "streams": [{"streamId", "codec", "codecName", "resolution",
                    "resolutionName"}],
       "capability": {"motion_dection", "audio", "audio_out",
                      "audio_out_type", "motion_detection_setting_supported",
                      "video_setting_supported", "ptz", "fisheye_type",
                      "alarm": [flags of the alarm inputs from 1]},
       "ptzCapbility": {"pan", "tilt", "zoom", "focus", "preset", "home",
                        "setPose", "tracking", "continuousMove",
                        "continuousMoveX"},
       "presets": [names]} ],
    "events": [ the event-log records, newest first:
      {"seq_num", "eventId", "type", "cameraNum", "level",
       "date_time" (ISO 8601, UTC), "message", "isDiskEvent"} ]
  }
  The camera's own password is never printed.

Exit status:
  0  logged in and printed the records
  1  the login failed: standard error has "login failed: <domain> <code>: <text>"
  2  the login chain did not become quiet within the time-out
  64 the command line was not usable
)");
}
