#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>

// How the server operations read numbers, flags and lines out of reply text.
class KLReplyText {
public:
    // Leading white space, an optional sign and the digits after it; 0 without
    // digits; clamped to the 64-bit range.
    static qint64 integerValue(const QString &text);
    // The same, clamped to a 32-bit field.
    static int intValue(const QString &text);
    // Leading white space, an optional sign and zeros skipped, true when the
    // next character is 1-9, Y or T (either case).
    static bool boolValue(const QString &text);
    // One character: 1-9, Y or T (either case).
    static bool truthValue(QChar c);
    // Decimal digits and nothing else; false for an empty text.
    static bool isDecimal(QStringView text);
    // Lines split at every line-break character; a CR LF pair thus leaves an
    // empty line between the two.
    static QStringList lines(const QString &text);
    // A parameter reply's "ch<i>.name=<name>" line for one of its first
    // `channelCount` channels (i in plain decimal): the channel and its name,
    // an empty name given as "Camera <i + 1>"; nullopt for any other line.
    static std::optional<std::pair<qint64, QString>> channelNameLine(const QString &line, qint64 channelCount);
};
