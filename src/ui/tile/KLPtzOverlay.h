#pragma once

#include <QObject>
#include <QPointer>

#include <map>
#include <vector>

class KLBackgroundView;
class KLCustomButtonDelegate;
class KLCustomizedButton;

// The PTZ control overlay laid over a tile's picture: direction buttons at
// the middle of each edge, the two focus buttons at the bottom right (only
// for cameras that could focus when the tile was made) and a close button at
// the top right.
//
// Threads: main thread only. The buttons live in the overlay view and report
// to the delegate (the tile), which is not owned.
class KLPtzOverlay : public QObject {
    Q_OBJECT
public:
    KLPtzOverlay(KLBackgroundView *ptzView, KLCustomButtonDelegate *delegate, bool withFocus,
                 QObject *parent = nullptr);

    // Null for a button the overlay does not have.
    KLCustomizedButton *button(qint64 tag) const;
    // Places the buttons for the overlay's current size.
    void layoutButtons();

    bool isShown() const;
    void setShown(bool shown);

private:
    QPointer<KLBackgroundView> ptzView_;
    std::map<qint64, QPointer<KLCustomizedButton>> buttons_;
};
