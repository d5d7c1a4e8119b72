#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The command line of wp-probe.
struct ProbeOptions {
    QString command;
    QString host;
    int port = 0;
    QString user;
    QString password;
    bool ssl = false;
    QString pin;
    double timeoutSeconds = 60.0;

    // Null with `error` set when the arguments are not usable; `help` is set
    // when the user asked for the usage text.
    static std::optional<ProbeOptions> parse(const QStringList &arguments, QString &error, bool &help);
    static QString usage();
};
