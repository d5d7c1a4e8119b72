#include "service/core/MainThread.h"
#include "service/dataservice/KLDataService.h"
#include "TestTimeLimit.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

// Every test binary runs with a QCoreApplication so that work posted to the
// main thread (failure callbacks, listener events) can be delivered.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new wp::test::TestTimeLimit);
    const int result = RUN_ALL_TESTS();
    // A login, poll or listing a test left running ends before the exit
    // destroys the process-wide objects it uses.
    KLDataService::logoutAndWaitBeforeExit(std::chrono::seconds(30));
    // Work a test left posted to the main thread (an object released "once
    // its call is over") runs while the application still exists, not from
    // static destructors after it, where it is no longer on the main thread.
    wp::MainThread::drain();
    return result;
}
