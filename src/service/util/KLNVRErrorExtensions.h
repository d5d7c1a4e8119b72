#pragma once

#include "service/core/KLError.h"

#include <QString>

// Domain of the NVR data extensions and the media pipeline.
inline const QString KLNVRErrorDomain = QStringLiteral("com.kelmar.nvr");

class KLNVRErrorExtensions {
public:
    // An error of KLNVRErrorDomain; -1 and 256 carry a description, other codes none.
    static KLError errorWithNVRErrorCode(int code);
};
