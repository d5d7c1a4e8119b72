#pragma once

#include <QString>

// Text helpers of the PTZ replies.
class KLNVRPTZControlExtensions {
public:
    // The text read as hexadecimal digit pairs and decoded as UTF-8, up to a
    // zero byte; null for an empty text or bytes that are not UTF-8. A last
    // unpaired digit is ignored; a character that is not a hex digit gives
    // (its code + 9) mod 16 after upper-casing, as the servers' encoder expects.
    static QString decodedHexString(const QString &hex);
};
