#pragma once

#include <QCoreApplication>
#include <QString>

// User-visible texts are looked up with the English text as the key.
inline QString KLLocalized(const char *english)
{
    return QCoreApplication::translate("Watchpost", english);
}
