#pragma once

#include <QString>

namespace wp::media {

// A text from a server or a user made fit to be part of one file name: path
// separators and control characters become "_", and no ".." survives, so the
// name can never climb out of its folder. An empty text gives "_".
QString safeFileNamePart(const QString &text);

} // namespace wp::media
