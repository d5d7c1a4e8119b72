#include <QCoreApplication>

#include <gtest/gtest.h>

// Every test binary runs with a QCoreApplication so that work posted to the
// main thread (failure callbacks, listener events) can be delivered.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
