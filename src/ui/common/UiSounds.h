#pragma once

#include <QUrl>

namespace wp::ui {

// The short alert the main window plays for a new server event (a WAV of our
// own, compiled in; QSoundEffect takes the URL as it stands).
inline QUrl alertSoundUrl()
{
    return QUrl(QStringLiteral("qrc:/sounds/alert.wav"));
}

} // namespace wp::ui
