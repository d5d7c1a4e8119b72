/*
 * Gives a child window its look in three layers: tool and stay-on-top window flags, a palette for
 * the background and text, and a style sheet for push buttons and horizontal sliders in their
 * hover, pressed and disabled states.
 */
#include "ui/common/ChildWindowStyle.h"

#include <QPalette>
#include <QWidget>

namespace wp::ui {

namespace {

// The handle's -5px vertical margin centres the 14px handle on the 4px groove: (14 - 4) / 2 = 5.
const char kStyleSheet[] = R"(
QPushButton {
    background: #3a4048; color: #e6e9ed; border: none; border-radius: 3px; padding: 2px 10px;
}
QPushButton:hover { background: #4a525c; }
QPushButton:pressed { background: #2d8cf0; }
QPushButton:disabled { color: #6b737c; }
QSlider::groove:horizontal { height: 4px; background: #3a4048; border-radius: 2px; }
QSlider::sub-page:horizontal { background: #2d8cf0; border-radius: 2px; }
QSlider::sub-page:horizontal:disabled { background: #3a4048; }
QSlider::handle:horizontal {
    width: 14px; height: 14px; margin: -5px 0; border-radius: 7px; background: #e6e9ed;
}
QSlider::handle:horizontal:hover { background: #ffffff; }
QSlider::handle:horizontal:disabled { background: #6b737c; }
)";

} // namespace

void applyChildWindowStyle(QWidget *window)
{
    window->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint);
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, QColor(0x1e, 0x22, 0x26));
    palette.setColor(QPalette::WindowText, QColor(0xe6, 0xe9, 0xed));
    palette.setColor(QPalette::ButtonText, QColor(0xe6, 0xe9, 0xed));
    window->setPalette(palette);
    // Makes Qt paint the palette's window colour under the window's contents.
    window->setAutoFillBackground(true);
    window->setStyleSheet(QString::fromLatin1(kStyleSheet));
}

} // namespace wp::ui
