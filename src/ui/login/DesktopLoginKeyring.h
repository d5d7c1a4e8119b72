#pragma once

#include "ui/login/LoginKeyring.h"

namespace wp::ui {

// The login password in the desktop session's keyring (Secret Service or
// KWallet, through QtKeychain). Without a session bus or keyring every call
// fails and nothing is stored anywhere else.
//
// Threads: main thread only; the handlers run on the main thread.
class DesktopLoginKeyring : public LoginKeyring {
public:
    // Entries are filed under `service` (the application's name).
    explicit DesktopLoginKeyring(QString service);

    void readPassword(ReadHandler done) override;
    void deletePassword() override;

protected:
    void storePassword(const QString &password, WriteHandler done) override;

private:
    const QString service_;
};

} // namespace wp::ui
