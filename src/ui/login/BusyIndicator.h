#pragma once

#include <QBasicTimer>
#include <QWidget>

namespace wp::ui {

// A small spinning arc that says "working": it turns only between
// startAnimation() and stopAnimation(), and only while it is shown.
//
// Threads: main thread only.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(QWidget *parent = nullptr);

    void startAnimation();
    void stopAnimation();
    bool isAnimating() const { return animating_; }
    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void timerEvent(QTimerEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void followVisibility();

    QBasicTimer timer_;
    bool animating_ = false;
    int angle_ = 0;
};

} // namespace wp::ui
