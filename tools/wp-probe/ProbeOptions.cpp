/*
 * Turns wp-probe's argument list into ProbeOptions and builds the help text. parse walks the
 * arguments once. A bare word is the command, a "--name" followed by a value fills a known field
 * or the command's value map, and a "--name" with nothing usable after it becomes a flag. After
 * the walk it checks that the command is registered and that host, port, user and timeout are
 * usable. usage appends each registered command's text, so registration must already have run.
 */
#include "ProbeOptions.h"

#include "ProbeCommand.h"

std::optional<ProbeOptions> ProbeOptions::parse(const QStringList &arguments, QString &error, bool &help)
{
    help = false;
    ProbeOptions options;
    // Index 0 is the program name.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        // Help ends parsing at once, so later arguments and missing required options are not
        // reported.
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            help = true;
            return std::nullopt;
        }
        if (!argument.startsWith(QLatin1String("--"))) {
            // Only one bare word is allowed; "wp-probe ptz extra" fails on "extra".
            if (!options.command.isEmpty()) {
                error = QStringLiteral("unexpected argument: %1").arg(argument);
                return std::nullopt;
            }
            options.command = argument;
            continue;
        }
        const QString name = argument.mid(2);
        // An option followed by nothing or by another option is a flag.
        if (i + 1 >= arguments.size() || arguments[i + 1].startsWith(QLatin1String("--"))) {
            if (name == QLatin1String("ssl"))
                options.ssl = true;
            else
                options.flags.insert(name);
            continue;
        }
        // The pre-increment consumes the value, so the loop resumes after it.
        const QString value = arguments[++i];
        bool ok = true;
        // Only port and timeout can clear ok. Unknown names go to the value map, where a repeated
        // name keeps its last value.
        if (name == QLatin1String("host"))
            options.host = value;
        else if (name == QLatin1String("port"))
            options.port = value.toInt(&ok);
        else if (name == QLatin1String("user"))
            options.user = value;
        else if (name == QLatin1String("password"))
            options.password = value;
        else if (name == QLatin1String("pin"))
            options.pin = value;
        else if (name == QLatin1String("timeout"))
            options.timeoutSeconds = value.toDouble(&ok);
        else
            options.values.insert(name, value);
        // The message quotes the option, for example "--port needs a number" for "--port abc".
        if (!ok) {
            error = QStringLiteral("%1 needs a number").arg(argument);
            return std::nullopt;
        }
    }
    if (options.command.isEmpty()) {
        error = QStringLiteral("no command given");
        return std::nullopt;
    }
    if (!ProbeCommands::find(options.command)) {
        error = QStringLiteral("unknown command: %1").arg(options.command);
        return std::nullopt;
    }
    // port defaults to 0, so leaving out --port fails here.
    if (options.host.isEmpty() || options.port <= 0 || options.port > 65535 || options.user.isEmpty()) {
        error = QStringLiteral("%1 needs --host, --port (1-65535) and --user").arg(options.command);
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
    QString text = QStringLiteral(R"(Usage: wp-probe COMMAND --host HOST --port PORT --user USER --password PASSWORD
                [--ssl] [--pin FINGERPRINT] [--timeout SECONDS] [command options]

Every command logs in to a recording server through the data service first.

Options of every command:
  --ssl              use HTTPS
  --pin FINGERPRINT  trust the server certificate with this SHA-256
                     fingerprint ("AB:CD:...") although it does not verify
  --timeout SECONDS  give up after this long (default 60)

Exit status of every command:
  0  done
  1  the login (or the command's own request) failed; standard error says why,
     a login failure as "login failed: <domain> <code>: <text>"; a login
     refused over the server's certificate (codes 8 and 9) also prints its
     fingerprint and the --pin option that trusts it; login also exits 1 when
     the server's event log could not be read
  2  no answer within the time-out
  64 the command line was not usable
)");
    // Commands appear in registry order, which is by name, each after a blank line.
    for (const auto &command : ProbeCommands::all())
        text += QStringLiteral("\n%1\n").arg(command.usage);
    return text;
}
