#pragma once

#include <QObject>

#include <functional>

// Ends the program when none of its windows is visible once the pending
// events have run. Qt's own rule would end it in the gap between closing the
// login window and showing the main window (and at logout); here a window
// that goes only asks for a check after the events of the moment.
// Main thread only.
class LastWindowQuitRule : public QObject {
    Q_OBJECT
public:
    // `quit` ends the program (QCoreApplication::quit unless given).
    explicit LastWindowQuitRule(std::function<void()> quit = {}, QObject *parent = nullptr);
    ~LastWindowQuitRule() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void checkSoon();
    void check();

    std::function<void()> quit_;
    bool checkPending_ = false;
};
