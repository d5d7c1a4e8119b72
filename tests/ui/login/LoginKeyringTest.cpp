// The remembered password and the desktop keyring. These tests run three
// times: in the normal run, where no keyring may be reached; inside a private
// D-Bus session with an unlocked keyring (with-session-keyring.sh, which sets
// WP_SESSION_KEYRING to "unlocked"); and with a keyring that refuses to store,
// as a fresh account's does when its prompt is cancelled ("refusing").
#include "LoginTestSupport.h"

#include "NvrSim.h"

#include "ui/login/DesktopLoginKeyring.h"

#include <QMessageBox>

namespace wp::test {
namespace {

using wp::ui::DesktopLoginKeyring;
using ReadResult = wp::ui::LoginKeyring::ReadResult;
using WriteResult = wp::ui::LoginKeyring::WriteResult;

const QString kService = QStringLiteral("watchpost-tests");

enum class Keyring { None, Unlocked, Refusing };

Keyring sessionKeyring()
{
    const QByteArray mode = qgetenv("WP_SESSION_KEYRING");
    if (mode.isEmpty())
        return Keyring::None;
    return mode == "refusing" ? Keyring::Refusing : Keyring::Unlocked;
}

// Outside the keyring runs no session bus is reached, so that a developer's
// own desktop keyring neither answers nor gets entries.
void leaveDesktopKeyringAlone()
{
    if (sessionKeyring() == Keyring::None)
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray());
}

std::pair<ReadResult, QString> readNow(wp::ui::LoginKeyring &keyring)
{
    std::optional<std::pair<ReadResult, QString>> answer;
    keyring.readPassword([&](ReadResult result, const QString &password) { answer.emplace(result, password); });
    EXPECT_TRUE(spinUntil([&] { return answer.has_value(); }));
    return answer.value_or(std::pair{ReadResult::Unavailable, QString()});
}

WriteResult writeNow(wp::ui::LoginKeyring &keyring, const QString &password)
{
    std::optional<WriteResult> answer;
    keyring.writePassword(password, [&](WriteResult result) { answer = result; });
    EXPECT_TRUE(spinUntil([&] { return answer.has_value(); }));
    return answer.value_or(WriteResult::Unavailable);
}

TEST(DesktopLoginKeyring, KeepsOneEntryInTheSessionKeyringOrSaysThereIsNone)
{
    leaveDesktopKeyringAlone();
    const auto keyring = std::make_shared<DesktopLoginKeyring>(kService);
    // The first write, before anything was read, is told apart as well.
    const WriteResult first = writeNow(*keyring, QStringLiteral("first"));
    const WriteResult second = writeNow(*keyring, QStringLiteral("second"));
    const auto [result, password] = readNow(*keyring);
    keyring->deletePassword();
    const auto [afterDelete, nothing] = readNow(*keyring);
    switch (sessionKeyring()) {
    case Keyring::Unlocked:
        EXPECT_EQ(first, WriteResult::Stored);
        EXPECT_EQ(second, WriteResult::Stored);
        EXPECT_EQ(result, ReadResult::Found);
        EXPECT_EQ(password, "second");
        EXPECT_EQ(afterDelete, ReadResult::NotFound);
        EXPECT_FALSE(keyring->lastWriteRefused());
        break;
    case Keyring::Refusing:
        EXPECT_EQ(first, WriteResult::Refused);
        EXPECT_EQ(second, WriteResult::Refused);
        EXPECT_EQ(result, ReadResult::NotFound);
        EXPECT_EQ(afterDelete, ReadResult::NotFound);
        EXPECT_TRUE(keyring->lastWriteRefused());
        break;
    case Keyring::None:
        EXPECT_EQ(first, WriteResult::Unavailable);
        EXPECT_EQ(second, WriteResult::Unavailable);
        EXPECT_EQ(result, ReadResult::Unavailable);
        EXPECT_EQ(afterDelete, ReadResult::Unavailable);
        EXPECT_FALSE(keyring->lastWriteRefused());
        break;
    }
    EXPECT_EQ(nothing, QString());
}

// The desktop keyring, counting the reads and writes it has answered.
class AnsweringKeyring : public DesktopLoginKeyring {
public:
    using DesktopLoginKeyring::DesktopLoginKeyring;
    void readPassword(ReadHandler done) override
    {
        DesktopLoginKeyring::readPassword(
            [answers = answers, done = std::move(done)](ReadResult result, const QString &password) {
                done(result, password);
                ++*answers;
            });
    }
    const std::shared_ptr<int> answers = std::make_shared<int>(0);
    const std::shared_ptr<int> writeAnswers = std::make_shared<int>(0);

protected:
    void storePassword(const QString &password, WriteHandler done) override
    {
        DesktopLoginKeyring::storePassword(password,
                                           [answers = writeAnswers, done = std::move(done)](WriteResult result) {
                                               done(result);
                                               ++*answers;
                                           });
    }
};

class LoginWindowKeyringTest : public LoginWindowTest {
protected:
    void SetUp() override
    {
        leaveDesktopKeyringAlone();
        LoginWindowTest::SetUp();
    }

    void loginAndWait()
    {
        click("login_btn");
        ASSERT_TRUE(waitForMainWindow());
        delete mainWindows.window;
        KLDataService::sharedInstance().logoutAndUnregister(nullptr);
    }
};

TEST_F(LoginWindowKeyringTest, RememberedPasswordLivesOnlyInTheDesktopKeyring)
{
    NvrSim sim;
    writeFirstLaunchSettings();
    auto keyring = std::make_shared<AnsweringKeyring>(kService);
    keyring->deletePassword();
    openWindow(keyring);
    fill(QStringLiteral("127.0.0.1"), QString::number(sim.httpPort()), QStringLiteral("admin"),
         QStringLiteral("admin-pass"));
    // Without a keyring the window says so, once.
    if (sessionKeyring() == Keyring::None) {
        EXPECT_TRUE(spinUntil([&] { return control<QLabel>("keyringNotice")->isVisible(); }));
    }
    loginAndWait();
    EXPECT_FALSE(settingsFileBytes().contains("admin-pass"));

    // The next login window (as after a logout) has the user name either
    // way, and the password only from a keyring.
    const int answersBefore = *keyring->answers;
    openWindow(keyring);
    if (sessionKeyring() == Keyring::Unlocked) {
        EXPECT_TRUE(spinUntil([&] { return field("password_tf")->text() == "admin-pass"; }));
    } else {
        ASSERT_TRUE(spinUntil([&] { return *keyring->answers > answersBefore; }));
        EXPECT_EQ(field("password_tf")->text(), QString());
        field("password_tf")->setText(QStringLiteral("admin-pass"));
    }
    EXPECT_FALSE(control<QLabel>("keyringNotice")->isVisible());
    EXPECT_EQ(field("userName_tf")->text(), "admin");

    // Remembering switched off erases the remembered password.
    click("rememberAdmin_sqb");
    loginAndWait();
    EXPECT_EQ(settings->value("login_name").toString(), QString());
    EXPECT_EQ(readNow(*keyring).first,
              sessionKeyring() == Keyring::Unlocked ? ReadResult::NotFound : ReadResult::Unavailable);
    EXPECT_FALSE(settingsFileBytes().contains("admin-pass"));
}

// A keyring that refuses (a fresh account's, whose prompt to make one was
// cancelled) answers after the login window is gone: the main window tells
// it, the next login window says why its password is empty, and the switch
// stays as the user set it. A missing keyring is not a refusal: it was told
// once already, and no desktop without one gets a box at every login.
TEST_F(LoginWindowKeyringTest, ThePasswordNotRememberedIsToldWhenTheKeyringRefused)
{
    NvrSim sim;
    writeFirstLaunchSettings();
    auto keyring = std::make_shared<AnsweringKeyring>(kService);
    keyring->deletePassword();
    openWindow(keyring);
    // The window has heard whether there is a keyring, and told a missing
    // one, before the login: an answer that comes after the window is gone
    // is told by the next one instead, as the first it could be told in.
    ASSERT_TRUE(spinUntil([&] { return *keyring->answers > 0; }));
    fill(QStringLiteral("127.0.0.1"), QString::number(sim.httpPort()), QStringLiteral("admin"),
         QStringLiteral("admin-pass"));
    click("login_btn");
    ASSERT_TRUE(waitForMainWindow());
    ASSERT_TRUE(spinUntil([&] { return *keyring->writeAnswers > 0; }, kLoginLimit));
    const bool refusing = sessionKeyring() == Keyring::Refusing;
    auto *box = mainWindows.window->findChild<QMessageBox *>(QStringLiteral("passwordNotRememberedBox"));
    ASSERT_EQ(box != nullptr, refusing);
    if (box) {
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(box->text().contains("keyring refused to store it, or its prompt was cancelled"))
            << box->text().toStdString();
    }
    EXPECT_TRUE(settings->value("remember_login").toBool());
    EXPECT_EQ(settings->value("login_name").toString(), "admin");
    delete mainWindows.window;
    KLDataService::sharedInstance().logoutAndUnregister(nullptr);

    const int answersBefore = *keyring->answers;
    openWindow(keyring);
    ASSERT_TRUE(spinUntil([&] { return *keyring->answers > answersBefore; }));
    EXPECT_TRUE(button("rememberAdmin_sqb")->isChecked());
    auto *notice = control<QLabel>("keyringNotice");
    EXPECT_EQ(notice->isVisible(), refusing);
    if (refusing) {
        EXPECT_TRUE(notice->text().contains("refused to store the password")) << notice->text().toStdString();
    }
}

} // namespace
} // namespace wp::test
