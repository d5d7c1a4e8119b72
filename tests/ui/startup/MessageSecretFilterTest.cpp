#include "TimeScale.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

// The filter masks to the last line of a process: lines logged from an exit
// handler, from static destructors and from other threads at exit, after
// the statics made by the filter's first use are destroyed, come masked, and
// the filter itself complains of nothing.
TEST(MessageSecretFilter, MasksToTheLastLineOfTheProcess)
{
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Every line on standard error, as it was logged.
    environment.remove(QStringLiteral("QT_MESSAGE_PATTERN"));
    environment.insert(QStringLiteral("QT_FORCE_STDERR_LOGGING"), QStringLiteral("1"));
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(WP_SECRET_FILTER_EXIT_PROBE), {});
    ASSERT_TRUE(probe.waitForFinished(int(std::chrono::milliseconds(wp::test::scaled(30s)).count())));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);

    const QString printed = QString::fromUtf8(probe.readAllStandardError());
    const QStringList lines = printed.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const char *where : {"main", "exit handler", "thread started at exit", "thread waiting for the exit",
                              "static destructor"}) {
        SCOPED_TRACE(where);
        const QString masked = QLatin1String(where) +
                               QStringLiteral(": GET /cgi-bin/kplay.cgi?cmd=play&session=***&speed=1 "
                                              "ftp://admin:***@127.0.0.1 Authorization: Basic ***");
        EXPECT_TRUE(lines.contains(masked)) << printed.toStdString();
    }
    EXPECT_FALSE(printed.contains(QStringLiteral("SECRET"))) << printed.toStdString();
    EXPECT_FALSE(printed.contains(QStringLiteral("QRegularExpression"))) << printed.toStdString();
}
