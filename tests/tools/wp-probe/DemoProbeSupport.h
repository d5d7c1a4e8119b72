#pragma once

#include "NvrSim.h"

#include <QFile>
#include <QProcess>
#include <QStringList>

#include <string>

namespace wp::test {

// How a wp-probe run ended and what it printed; exit code -1 when it did not end in time.
struct ProbeRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The simulator's demo scenario as the file says it, empty when it cannot be read.
inline std::string demoScenarioText()
{
    QFile file(QStringLiteral(WP_DEMO_SCENARIO));
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// wp-probe with `command`, logged in to `sim` as the demo's administrator.
inline ProbeRun runDemoProbe(const NvrSim &sim, const QStringList &command)
{
    QProcess process;
    process.start(QStringLiteral(WP_PROBE_PATH),
                  command + QStringList{"--host", "127.0.0.1", "--port", QString::number(sim.httpPort()), "--user",
                                        "admin", "--password", "admin-demo"});
    ProbeRun run;
    if (!process.waitForFinished(90000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

} // namespace wp::test
