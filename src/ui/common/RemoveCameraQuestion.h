#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QMessageBox;
class QWidget;

// The question asked before a camera is removed, from a tile's menu or from a
// channel tree's row: "Warning", "Are you sure want to remove this camera?",
// No the default and the Escape answer. Yes runs the removal the asker gave;
// any other answer drops it. A new question replaces the one still open.
//
// Threads: main thread only. Owned by the one who asks (a tile's camera
// commands, the trees' controller); the open box deletes itself when it
// closes and goes with its owner, so no answer arrives after either.
class RemoveCameraQuestion : public QObject {
public:
    RemoveCameraQuestion() = default;
    ~RemoveCameraQuestion() override;

    // Over `parent` as a sheet; application-modal when there is no parent.
    void ask(QWidget *parent, std::function<void()> remove);
    // The question while it is open.
    QMessageBox *alert() const;
    // The answer: kAlertAlternateReturn ("Yes") removes the camera.
    void alertEnded(qint64 code);
    static constexpr qint64 kAlertAlternateReturn = 0;
    static constexpr qint64 kAlertDefaultReturn = 1;

private:
    QPointer<QMessageBox> alert_;
    std::function<void()> remove_;
};
