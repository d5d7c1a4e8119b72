#pragma once

#include <QString>

// User-visible texts use the English text as their key: a widget's own texts
// go through tr(), and keys known only at run time (image names used as
// tooltips, "<image>Disable") through localized(). Those runtime keys are not
// English, so the shipped translation gives them readable text.
namespace wp::ui {

// The translation context of the runtime keys (shared with the service's texts).
inline constexpr char kStringContext[] = "Watchpost";

QString localized(const QString &key);
// Loads the shipped translation into the running application; once is enough,
// later calls do nothing. False when it could not be loaded.
bool installTranslations();

} // namespace wp::ui
