#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>

namespace wp::test {

// No window or alert a test opens may outlive it: a top-level widget that
// came during a test and is still there once the test and its fixture have
// gone (and what they left for deletion has been deleted) fails that test.
// Left alone it stays on screen into the next test, and LeakSanitizer
// reports it at the exit. Main thread only; for the suites' main.
class WindowsLeftBehind : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo &) override
    {
        before_.clear();
        for (QWidget *window : QApplication::topLevelWidgets())
            before_.append(window);
    }

    // Called before the result is printed, so the failure counts for this test.
    void OnTestEnd(const ::testing::TestInfo &) override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList left;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (!std::any_of(before_.cbegin(), before_.cend(), [window](const QPointer<QWidget> &old) {
                    return old == window;
                }))
                left << describe(*window);
        }
        before_.clear();
        if (!left.isEmpty())
            ADD_FAILURE() << "windows the test left behind: " << left.join(QStringLiteral("; ")).toStdString();
    }

private:
    static QString describe(const QWidget &window)
    {
        QString text = QString::fromLatin1(window.metaObject()->className());
        if (!window.objectName().isEmpty())
            text += QStringLiteral(" \"%1\"").arg(window.objectName());
        if (!window.windowTitle().isEmpty())
            text += QStringLiteral(" titled \"%1\"").arg(window.windowTitle());
        text += window.isVisible() ? QStringLiteral(", shown") : QStringLiteral(", hidden");
        if (const QWidget *parent = window.parentWidget())
            text += QStringLiteral(", in a %1").arg(QString::fromLatin1(parent->metaObject()->className()));
        return text;
    }

    QList<QPointer<QWidget>> before_;
};

} // namespace wp::test
