#include "ui/common/UiStrings.h"

#include <QCoreApplication>
#include <QTranslator>

namespace wp::ui {

QString localized(const QString &key)
{
    return QCoreApplication::translate(kStringContext, key.toUtf8().constData());
}

bool installTranslations()
{
    // Lives as long as the process: the application only borrows it.
    static QTranslator *translator = nullptr;
    if (translator)
        return true;
    auto *loaded = new QTranslator(QCoreApplication::instance());
    if (!loaded->load(QStringLiteral(":/i18n/watchpost_en.qm")) || !QCoreApplication::installTranslator(loaded)) {
        delete loaded;
        return false;
    }
    translator = loaded;
    return true;
}

} // namespace wp::ui
