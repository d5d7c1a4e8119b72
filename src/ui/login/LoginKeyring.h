#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <utility>

namespace wp::ui {

// Where the remembered login password lives: the desktop's keyring, never the
// settings file. One entry, replaced by every login that remembers it.
//
// Threads: main thread only; the handlers run later, on the main thread. Held
// by a shared pointer: a write's answer that arrives after its keyring is gone
// still reaches its handler and changes nothing else.
class LoginKeyring : public std::enable_shared_from_this<LoginKeyring> {
public:
    enum class ReadResult {
        Found,
        NotFound,    // the keyring works and holds no password
        Unavailable, // no keyring (or it refused us): nothing can be remembered
    };
    enum class WriteResult {
        Stored,
        // A keyring is there and did not store it: access denied, its prompt
        // cancelled, or no keyring to store into and its creation refused.
        Refused,
        Unavailable, // no keyring
    };
    using ReadHandler = std::function<void(ReadResult result, const QString &password)>;
    using WriteHandler = std::function<void(WriteResult result)>;

    virtual ~LoginKeyring() = default;

    virtual void readPassword(ReadHandler done) = 0;
    // A desktop keyring may first ask the user (to unlock it, or to make a
    // new one), so the answer can come long after the login window is gone.
    void writePassword(const QString &password, WriteHandler done);
    virtual void deletePassword() = 0;

    // True the first time it is asked: a missing keyring is told to the user
    // once, not by every login window that finds it missing.
    bool takeUnavailableNotice() { return !std::exchange(noticeGiven_, true); }
    // The last write was refused: the next login window says why its
    // password field is empty.
    bool lastWriteRefused() const { return lastWriteRefused_; }

protected:
    LoginKeyring() = default;

    virtual void storePassword(const QString &password, WriteHandler done) = 0;

private:
    bool noticeGiven_ = false;
    bool lastWriteRefused_ = false;
};

inline void LoginKeyring::writePassword(const QString &password, WriteHandler done)
{
    storePassword(password, [self = weak_from_this(), done = std::move(done)](WriteResult result) {
        if (const auto keyring = self.lock())
            keyring->lastWriteRefused_ = result == WriteResult::Refused;
        if (done)
            done(result);
    });
}

} // namespace wp::ui
