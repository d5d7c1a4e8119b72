// The remembered password and the desktop keyring. These tests run twice:
// in the normal run, where no keyring may be reached, and inside a private
// D-Bus session with an unlocked keyring (with-session-keyring.sh), which
// sets WP_SESSION_KEYRING.
#include "LoginTestSupport.h"

#include "NvrSim.h"

#include "ui/login/DesktopLoginKeyring.h"

namespace wp::test {
namespace {

using wp::ui::DesktopLoginKeyring;
using ReadResult = wp::ui::LoginKeyring::ReadResult;

const QString kService = QStringLiteral("watchpost-tests");

bool sessionKeyring()
{
    return qEnvironmentVariableIsSet("WP_SESSION_KEYRING");
}

// Outside the keyring run no session bus is reached, so that a developer's
// own desktop keyring neither answers nor gets entries.
void leaveDesktopKeyringAlone()
{
    if (!sessionKeyring())
        qputenv("DBUS_SESSION_BUS_ADDRESS", QByteArray());
}

std::pair<ReadResult, QString> readNow(wp::ui::LoginKeyring &keyring)
{
    std::optional<std::pair<ReadResult, QString>> answer;
    keyring.readPassword([&](ReadResult result, const QString &password) { answer.emplace(result, password); });
    EXPECT_TRUE(spinUntil([&] { return answer.has_value(); }));
    return answer.value_or(std::pair{ReadResult::Unavailable, QString()});
}

TEST(DesktopLoginKeyring, KeepsOneEntryInTheSessionKeyringOrSaysThereIsNone)
{
    leaveDesktopKeyringAlone();
    DesktopLoginKeyring keyring(kService);
    keyring.writePassword(QStringLiteral("first"));
    keyring.writePassword(QStringLiteral("second"));
    const auto [result, password] = readNow(keyring);
    keyring.deletePassword();
    const auto [afterDelete, nothing] = readNow(keyring);
    if (sessionKeyring()) {
        EXPECT_EQ(result, ReadResult::Found);
        EXPECT_EQ(password, "second");
        EXPECT_EQ(afterDelete, ReadResult::NotFound);
    } else {
        EXPECT_EQ(result, ReadResult::Unavailable);
        EXPECT_EQ(afterDelete, ReadResult::Unavailable);
    }
    EXPECT_EQ(nothing, QString());
}

// The desktop keyring, counting the reads it has answered.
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
    if (!sessionKeyring()) {
        EXPECT_TRUE(spinUntil([&] { return control<QLabel>("keyringNotice")->isVisible(); }));
    }
    loginAndWait();
    EXPECT_FALSE(settingsFileBytes().contains("admin-pass"));

    // The next login window (as after a logout) has the user name either
    // way, and the password only from a keyring.
    const int answersBefore = *keyring->answers;
    openWindow(keyring);
    if (sessionKeyring()) {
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
    EXPECT_EQ(readNow(*keyring).first, sessionKeyring() ? ReadResult::NotFound : ReadResult::Unavailable);
    EXPECT_FALSE(settingsFileBytes().contains("admin-pass"));
}

} // namespace
} // namespace wp::test
