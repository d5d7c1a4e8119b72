/*
 * Defines the three UI log categories; info and higher are on by default, debug is off.
 */
#include "ui/common/UiLog.h"

Q_LOGGING_CATEGORY(wpUi, "watchpost.ui", QtInfoMsg)
Q_LOGGING_CATEGORY(wpUiInput, "watchpost.ui.input", QtInfoMsg)
Q_LOGGING_CATEGORY(wpUiBrowser, "watchpost.ui.browser", QtInfoMsg)
