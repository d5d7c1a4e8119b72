#pragma once

#include <QByteArray>
#include <QString>

// The MD5 digest of the bytes as 32 lower-case hexadecimal digits.
QString MD5HexString(const QByteArray &data);
