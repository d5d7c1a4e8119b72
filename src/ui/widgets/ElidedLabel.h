#pragma once

#include <QLabel>

// A one-line label that shows its text cut short with "…" where it would run
// past its width; text() stays whole.
//
// Threads: main thread only. Owned by its parent widget.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget *parent = nullptr) : QLabel(parent) {}

    // The text as it is drawn now.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
