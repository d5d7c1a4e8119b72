#include "service/util/KLNVRErrorExtensions.h"

#include "service/core/KLLocalized.h"

KLError KLNVRErrorExtensions::errorWithNVRErrorCode(int code)
{
    KLError error{KLNVRErrorDomain, code, QString()};
    const char *key = nullptr;
    if (code == -1)
        key = "Unknown error";
    else if (code == 256)
        key = "Invalid channel ID";
    if (key) {
        // The code is put in by replacement, not by formatting: a translated
        // text must not be able to act as a format string.
        QString suffix = KLLocalized(" (error code %ld)");
        suffix.replace(QLatin1String("%ld"), QString::number(code));
        error.description = KLLocalized(key) + suffix;
    }
    return error;
}
