#include "ui/common/DesktopUrlOpener.h"

#include "service/core/KLLog.h"
#include "ui/common/DesktopUrlLaunch.h"
#include "ui/common/UiLog.h"

#include <QApplication>
#include <QMessageBox>

DesktopUrlOpener::DesktopUrlOpener(Launch launch)
    : launch_(launch ? std::move(launch) : Launch(&DesktopUrlLaunch::launch))
{
}

void DesktopUrlOpener::openURL(const QUrl &url)
{
    launch_(url, [url](bool opened) {
        if (!opened)
            tellNotOpened(url);
    });
}

QString DesktopUrlOpener::shownAddress(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString(QUrl::PrettyDecoded);
}

QMessageBox *DesktopUrlOpener::tellNotOpened(const QUrl &url)
{
    const QString address = shownAddress(url);
    KLLogWarning(wpUi(), QStringLiteral("[Web page] the desktop could not open %1").arg(address));
    QWidget *window = QApplication::activeWindow();
    auto *alert = new QMessageBox(
        QMessageBox::Warning, QString(),
        QCoreApplication::translate("DesktopUrlOpener", "The desktop could not open %1.").arg(address),
        QMessageBox::Ok, window);
    alert->setObjectName(QStringLiteral("urlNotOpenedAlert"));
    alert->setInformativeText(
        QCoreApplication::translate("DesktopUrlOpener",
                                    "No application is set up here for %1 addresses, or the one set up did not start.")
            .arg(url.scheme()));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    alert->open();
    return alert;
}
