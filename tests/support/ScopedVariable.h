#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace wp::test {

// An environment variable set for the object's life, as it was afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char *variable, const QString &value) : name_(variable), old_(qgetenv(variable))
    {
        qputenv(variable, QFile::encodeName(value));
    }
    ~ScopedVariable()
    {
        if (old_.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, old_);
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *name_;
    QByteArray old_;
};

} // namespace wp::test
