// Pictures of the login window for the eye (and the README): written under
// the build's screenshot folder.
#include "LoginTestSupport.h"

#include "NvrSim.h"

#include "service/http/TlsTrustStore.h"

#include <QDir>
#include <QPainter>

#include <algorithm>

namespace wp::test {
namespace {

using ReadResult = wp::ui::LoginKeyring::ReadResult;

// The window as the user sees it, with its window-modal dialog (a separate
// window) drawn where it stands over the dimmed window; a dialog taller than
// the window stands out beyond it.
QImage picture(QWidget *window, QWidget *dialog = nullptr)
{
    const QImage shot = window->grab().toImage();
    if (!dialog || !dialog->isVisible())
        return shot;
    const QRect area = window->geometry().united(dialog->geometry());
    QImage whole(area.size(), QImage::Format_ARGB32_Premultiplied);
    whole.fill(Qt::transparent);
    QPainter painter(&whole);
    const QRect windowArea(window->geometry().topLeft() - area.topLeft(), window->size());
    painter.drawImage(windowArea.topLeft(), shot);
    painter.fillRect(windowArea, QColor(0, 0, 0, 110));
    painter.drawPixmap(dialog->geometry().topLeft() - area.topLeft(), dialog->grab());
    return whole;
}

void save(const QImage &image, const QString &name)
{
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(WP_SCREENSHOT_DIR)));
    EXPECT_TRUE(image.save(QStringLiteral(WP_SCREENSHOT_DIR "/%1.png").arg(name)));
}

TEST_F(LoginWindowTest, Screenshots)
{
    writeFirstLaunchSettings();
    openWindow(std::make_shared<ScriptedKeyring>());
    save(picture(window), QStringLiteral("login-empty"));
    delete window;

    settings->setValue("server_ip", "192.168.1.20");
    settings->setValue("server_port", "8080");
    settings->setValue("login_name", "admin");
    auto keyring = std::make_shared<ScriptedKeyring>();
    openWindow(keyring);
    keyring->answer(ReadResult::Found, QStringLiteral("remembered"));
    save(picture(window), QStringLiteral("login-prefilled"));

    window->notifyLoginFail(KLError{NSOperationRequestErrorDomain, 3, QString()});
    ASSERT_TRUE(failureSheet()->isVisible());
    save(picture(window, failureSheet()), QStringLiteral("login-failure-sheet"));
    click("loginFailedOKBtn");

    NvrSim sim;
    fill(QStringLiteral("127.0.0.1"), QString::number(sim.httpsPort()), QStringLiteral("admin"),
         QStringLiteral("admin-pass"));
    click("ssl_sqb");
    click("login_btn");
    auto *question = control<QDialog>("panelUntrustedCertificate");
    ASSERT_TRUE(spinUntil([&] { return question->isVisible(); }, kLoginLimit));
    save(picture(window, question), QStringLiteral("login-certificate-question"));
    click("cancelCertificateBtn");

    // Another certificate was trusted there before (its bytes, reversed).
    const QString hostPort = QStringLiteral("127.0.0.1:%1").arg(sim.httpsPort());
    QStringList earlier = sim.fingerprint().toUpper().split(QLatin1Char(':'));
    std::reverse(earlier.begin(), earlier.end());
    TlsTrustStore::shared().pin(hostPort, earlier.join(QLatin1Char(':')));
    click("login_btn");
    auto *changed = control<QDialog>("panelChangedCertificate");
    ASSERT_TRUE(spinUntil([&] { return changed->isVisible(); }, kLoginLimit));
    save(picture(window, changed), QStringLiteral("login-certificate-changed"));
    click("cancelReplaceCertificateBtn");
    TlsTrustStore::shared().unpin(hostPort);
}

} // namespace
} // namespace wp::test
