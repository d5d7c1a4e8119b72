#include <QApplication>

#include <gtest/gtest.h>

// User-interface suites run with a QApplication (the offscreen platform in CI)
// so that widgets can be made, shown, grabbed and sent events.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
