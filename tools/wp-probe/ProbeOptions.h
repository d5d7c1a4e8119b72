#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The command line of wp-probe: the command, the server to log in to, and
// the command's own options ("--name value" pairs and bare "--flag"s).
struct ProbeOptions {
    QString command;
    QString host;
    int port = 0;
    QString user;
    QString password;
    bool ssl = false;
    QString pin;
    double timeoutSeconds = 60.0;
    QMap<QString, QString> values;   // command options, keyed without "--"
    QSet<QString> flags;             // command flags, without "--"

    bool has(const QString &name) const { return values.contains(name); }
    QString value(const QString &name, const QString &fallback = QString()) const
    {
        return values.value(name, fallback);
    }
    bool flag(const QString &name) const { return flags.contains(name); }

    // Null with `error` set when the arguments are not usable; `help` is set
    // when the user asked for the usage text.
    static std::optional<ProbeOptions> parse(const QStringList &arguments, QString &error, bool &help);
    static QString usage();
};
