#pragma once

#include <QByteArray>

#include <cstdlib>
#include <ctime>

namespace wp::test {

// Runs the process in the time zone `zone` ("UTC", "Europe/Berlin") while
// it lives; the zone before comes back at the end. A simulator started
// meanwhile inherits it.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *zone) : had_(qEnvironmentVariableIsSet("TZ")), saved_(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (had_)
            qputenv("TZ", saved_);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;

private:
    const bool had_;
    const QByteArray saved_;
};

} // namespace wp::test
