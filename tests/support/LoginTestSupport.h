#pragma once

#include "EventLoop.h"

#include "service/dataservice/KLDataService.h"
#include "ui/login/KLLoginWindowController.h"
#include "ui/login/LoginKeyring.h"
#include "service/operation/KLTimings.h"
#include "service/records/KLNVRServer.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <vector>

namespace wp::test {

// The simulator's address as the login window's server field takes it.
inline const QString kLocalhost = QStringLiteral("127.0.0.1");

// A keyring that answers when the test says so.
class ScriptedKeyring : public wp::ui::LoginKeyring {
public:
    void readPassword(ReadHandler done) override { pendingReads.push_back(std::move(done)); }
    void deletePassword() override { ++deletes; }

    void answer(ReadResult result, const QString &password = QString())
    {
        for (auto &read : std::exchange(pendingReads, {}))
            read(result, password);
    }
    void answerWrites(WriteResult result)
    {
        for (auto &write : std::exchange(pendingWrites, {}))
            write(result);
    }

    std::vector<ReadHandler> pendingReads;
    std::vector<WriteHandler> pendingWrites;
    QStringList written;
    int deletes = 0;

protected:
    void storePassword(const QString &password, WriteHandler done) override
    {
        written.push_back(password);
        pendingWrites.push_back(std::move(done));
    }
};

// Stands in for the main window: a plain window that notes what it was made for.
struct MainWindowRecorder {
    std::vector<std::shared_ptr<KLNVRServer>> servers;
    QPointer<QWidget> window;
    // Whether the login window was still on screen when the main window was made.
    bool loginWindowWasVisible = false;
    QPointer<QWidget> loginWindow;

    KLLoginWindowController::MainWindowFactory factory()
    {
        return [this](const std::shared_ptr<KLNVRServer> &server, QWidget *parentWindow) {
            servers.push_back(server);
            loginWindowWasVisible = loginWindow && loginWindow->isVisible();
            auto *made = new QWidget(parentWindow, Qt::Window);
            made->setObjectName(QStringLiteral("mainWindow"));
            made->resize(320, 200);
            window = made;
            return made;
        };
    }
};

// A login window over a settings file of its own, under an invisible parent
// window as start-up makes it; the data service is logged out after each test.
class LoginWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsDir.isValid());
        KLTimings timings = savedTimings;
        // Quick operations; the requests keep their time-out, since a TLS
        // handshake with a loaded sanitizer build can take seconds.
        timings.startPause = 0.005;
        timings.channelConnectionPause = 0.01;
        KLTimings::setCurrent(timings);
        parentWindow = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        settings = std::make_unique<QSettings>(settingsPath(), QSettings::IniFormat);
    }

    void TearDown() override
    {
        delete window;
        parentWindow.reset();
        KLDataService::sharedInstance().logoutAndUnregister(nullptr);
        EXPECT_TRUE(spinUntil([] { return KLDataService::sharedInstance().isIdle(); },
                              std::chrono::seconds(30)));
        KLTimings::setCurrent(savedTimings);
    }

    QString settingsPath() const { return settingsDir.filePath(QStringLiteral("watchpost.conf")); }

    // The first-launch login settings, as start-up writes them.
    void writeFirstLaunchSettings()
    {
        settings->setValue("remember_ip", true);
        settings->setValue("server_ip", QString());
        settings->setValue("server_port", QString());
        settings->setValue("remember_login", true);
        settings->setValue("login_name", QString());
        settings->setValue("login_password", QString());
        settings->setValue("ssl_login", false);
    }

    KLLoginWindowController *openWindow(std::shared_ptr<wp::ui::LoginKeyring> keyring)
    {
        window = new KLLoginWindowController(parentWindow.get(), mainWindows.factory(), std::move(keyring),
                                             settings.get());
        mainWindows.loginWindow = window.data();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    template <typename T>
    T *control(const char *name) const
    {
        T *found = window ? window->findChild<T *>(QString::fromLatin1(name)) : nullptr;
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit *field(const char *name) const { return control<QLineEdit>(name); }
    QPushButton *button(const char *name) const { return control<QPushButton>(name); }
    QDialog *failureSheet() const { return control<QDialog>("panelLoginFailed"); }
    QString failureText() const { return control<QLabel>("loginFailed_lb")->text(); }

    void fill(const QString &address, const QString &port, const QString &user, const QString &password)
    {
        field("serverName_tf")->setText(address);
        field("port_tf")->setText(port);
        field("userName_tf")->setText(user);
        field("password_tf")->setText(password);
    }
    void click(const char *name) { QTest::mouseClick(button(name), Qt::LeftButton); }

    // Logins are given time for a loaded machine and the sanitizer builds.
    static constexpr std::chrono::seconds kLoginLimit{30};

    // Waits until the login has ended, either way.
    bool waitForLoginEnd()
    {
        return spinUntil([this] { return !window || !window->isLoginPending(); }, kLoginLimit);
    }
    // Waits until the login window has opened the main window and is gone.
    bool waitForMainWindow()
    {
        return spinUntil([this] { return mainWindows.window && window.isNull(); }, kLoginLimit);
    }

    QByteArray settingsFileBytes()
    {
        settings->sync();
        QFile file(settingsPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    const KLTimings savedTimings = KLTimings::current();
    QTemporaryDir settingsDir;
    std::unique_ptr<QWidget> parentWindow;
    std::unique_ptr<QSettings> settings;
    MainWindowRecorder mainWindows;
    QPointer<KLLoginWindowController> window;
};

} // namespace wp::test
