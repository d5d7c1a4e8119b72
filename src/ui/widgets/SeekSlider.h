#pragma once

#include <QSlider>

// A horizontal slider whose knob jumps to where the groove is pressed and is
// held from there, so that a press anywhere ends in a release at a position
// (as a seek bar needs) instead of a page step. Main thread only.
class SeekSlider : public QSlider {
    Q_OBJECT
public:
    explicit SeekSlider(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
