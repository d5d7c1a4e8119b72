#pragma once

#include <QString>

#include <functional>
#include <mutex>
#include <vector>

// The process-wide centre of named notifications without object, such as the
// child windows' "setWindowIgnoresMouseEventsTrue". Observers run on the main
// thread: a post from the main thread calls them at once, a post from any
// other thread is handed to the main thread. An observer removed before a
// handed-over post runs does not receive it.
class KLNotificationCenter {
public:
    using ObserverId = quint64;

    static KLNotificationCenter &defaultCenter();

    KLNotificationCenter() = default;
    KLNotificationCenter(const KLNotificationCenter &) = delete;
    KLNotificationCenter &operator=(const KLNotificationCenter &) = delete;

    // `observer` only groups registrations for removeObserver(); it is never
    // dereferenced.
    ObserverId addObserver(const void *observer, const QString &name, std::function<void()> callback);
    void removeObserver(ObserverId id);
    // Every registration of the observer, or only those for `name`.
    void removeObserver(const void *observer, const QString &name = QString());

    void postNotificationName(const QString &name);

private:
    struct Registration {
        ObserverId id;
        const void *observer;
        QString name;
        std::function<void()> callback;
    };
    void deliver(const QString &name);
    bool isRegistered(ObserverId id) const;

    mutable std::mutex mLock;
    ObserverId mNextId = 1;
    std::vector<Registration> mRegistrations;
};
