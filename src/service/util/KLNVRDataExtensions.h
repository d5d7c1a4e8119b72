#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

// Reading of reply bytes.
class KLNVRDataExtensions {
public:
    // The bytes as UTF-8 text split at every line feed (a carriage return stays
    // on its line; a final line feed gives a last, empty entry); nullopt when
    // the bytes are not valid UTF-8.
    static std::optional<QStringList> textLines(const QByteArray &data);
};
