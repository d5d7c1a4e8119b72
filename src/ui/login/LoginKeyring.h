#pragma once

#include <QString>

#include <functional>
#include <utility>

namespace wp::ui {

// Where the remembered login password lives: the desktop's keyring, never the
// settings file. One entry, replaced by every login that remembers it.
//
// Threads: main thread only; the handlers run later, on the main thread.
class LoginKeyring {
public:
    enum class ReadResult {
        Found,
        NotFound,    // the keyring works and holds no password
        Unavailable, // no keyring (or it refused us): nothing can be remembered
    };
    using ReadHandler = std::function<void(ReadResult result, const QString &password)>;

    virtual ~LoginKeyring() = default;

    virtual void readPassword(ReadHandler done) = 0;
    virtual void writePassword(const QString &password) = 0;
    virtual void deletePassword() = 0;

    // True the first time it is asked: a missing keyring is told to the user
    // once, not by every login window that finds it missing.
    bool takeUnavailableNotice() { return !std::exchange(noticeGiven_, true); }

protected:
    LoginKeyring() = default;

private:
    bool noticeGiven_ = false;
};

} // namespace wp::ui
