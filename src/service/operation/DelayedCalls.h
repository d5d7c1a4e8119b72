#pragma once

#include <QObject>

#include <functional>
#include <map>

namespace wp {

// Calls run later on the main thread that can be withdrawn before they run,
// singly or all of one owner's at once. Used from the main thread only.
class DelayedCalls : public QObject {
public:
    using CallId = int;

    DelayedCalls() = default;
    ~DelayedCalls() override;

    // `owner` only groups calls for cancelAll(); it is never dereferenced.
    CallId schedule(const void *owner, double seconds, std::function<void()> call);
    void cancel(CallId id);
    void cancelAll(const void *owner);
    int pendingCount() const { return int(mCalls.size()); }

protected:
    void timerEvent(QTimerEvent *event) override;

private:
    struct Pending {
        const void *owner;
        std::function<void()> call;
    };
    std::map<CallId, Pending> mCalls;
};

} // namespace wp
