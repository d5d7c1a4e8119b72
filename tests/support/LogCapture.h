#pragma once

#include "service/core/KLLog.h"
#include "service/records/GuardedProperty.h"

#include <QStringList>

#include <mutex>

namespace wp::test {

// Collects the process log while it lives (one at a time).
class LogCapture {
public:
    LogCapture()
    {
        clear();
        KLSetLogSink(&LogCapture::sink);
    }
    ~LogCapture() { KLSetLogSink(nullptr); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // A list of its own: the sink appends on other threads, which a list
    // sharing the store's storage would see changed under its reader.
    QStringList lines() const
    {
        std::lock_guard g(lock());
        return kl_record::ownCopy(store());
    }
    int count(const QString &line) const { return int(lines().count(line)); }
    bool anyContains(const QString &text) const
    {
        for (const QString &line : lines()) {
            if (line.contains(text))
                return true;
        }
        return false;
    }
    static void clear()
    {
        std::lock_guard g(lock());
        store().clear();
    }

private:
    static void sink(const QString &line)
    {
        std::lock_guard g(lock());
        store().append(line);
    }
    static std::mutex &lock()
    {
        static std::mutex m;
        return m;
    }
    static QStringList &store()
    {
        static QStringList s;
        return s;
    }
};

} // namespace wp::test
