#include "service/core/MainThread.h"
#include "service/dataservice/KLDataService.h"
#include "media/playback/KLPlaybackSessionCloser.h"
#include "TestTimeLimit.h"
#include "WindowsLeftBehind.h"

#include <QApplication>

#include <gtest/gtest.h>

// User-interface suites run with a QApplication so that widgets can be made,
// shown, grabbed and sent events. Offscreen unless the caller chose a platform
// (xvfb-run with QT_QPA_PLATFORM=xcb), also when the build lists the tests.
int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new wp::test::WindowsLeftBehind);
    ::testing::UnitTest::GetInstance()->listeners().Append(new wp::test::TestTimeLimit);
    const int result = RUN_ALL_TESTS();
    // A login, poll or listing a test left running ends before the exit
    // destroys the process-wide objects it uses.
    KLDataService::logoutAndWaitBeforeExit(std::chrono::seconds(30));
    // Work a test left posted to the main thread (an object released "once
    // its call is over") runs, and sessions still being closed are let go,
    // while the application still exists: after it, nothing is on the main
    // thread any more.
    wp::MainThread::drain();
    KLPlaybackSessionCloser::abandonAll();
    return result;
}
