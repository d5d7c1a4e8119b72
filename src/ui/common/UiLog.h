#pragma once

#include <QLoggingCategory>

// The user interface's log categories (service/core/KLLog.h). Debug lines
// are off unless QT_LOGGING_RULES switches them on, e.g. "watchpost.ui*.debug=true".
Q_DECLARE_LOGGING_CATEGORY(wpUi)      // "watchpost.ui": windows, tiles, the event list
Q_DECLARE_LOGGING_CATEGORY(wpUiInput) // "watchpost.ui.input": pointer presses and drags on the timelines and tiles
// "watchpost.ui.browser": the camera home pages' browser engine; its debug
// lines switch on the engine's own as well (BrowserEngineLog)
Q_DECLARE_LOGGING_CATEGORY(wpUiBrowser)
