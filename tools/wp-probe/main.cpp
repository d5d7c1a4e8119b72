// wp-probe: a command-line test tool that logs in to a recording server
// through the data service and runs one command against it.
#include "ProbeCommand.h"
#include "ProbeOptions.h"
#include "ProbeSession.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString error;
    bool help = false;
    const std::optional<ProbeOptions> options = ProbeOptions::parse(QCoreApplication::arguments(), error, help);
    if (help) {
        std::fputs(ProbeOptions::usage().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!options) {
        ProbeSession::printError(QStringLiteral("wp-probe: %1 (see --help)").arg(error));
        return 64;
    }
    return ProbeCommands::find(options->command)->run(*options);
}
