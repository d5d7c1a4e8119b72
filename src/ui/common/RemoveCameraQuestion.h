#pragma once

#include <functional>

class QMessageBox;
class QObject;
class QWidget;

namespace wp::ui {

// The question asked before a camera is removed, from a tile or from the
// channel tree: No is the default and the Escape answer. `answered` runs on the
// main thread with true for Yes, while `context` lives. The box deletes itself
// when closed; the caller sets its modality and shows it.
QMessageBox *makeRemoveCameraQuestion(QWidget *parent, QObject *context, std::function<void(bool yes)> answered);

} // namespace wp::ui
