#include "ui/login/LoginAddress.h"

#include <QUrl>

bool LoginAddress::isHostOnly(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c.isSpace() || c.category() == QChar::Other_Control || QStringView(u"/\\?#@[]").contains(c))
            return false;
    }
    // A colon belongs to an IPv6 address, which the URL parser checks as
    // one; "address:port" fails that check.
    QUrl url;
    url.setHost(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty();
}
