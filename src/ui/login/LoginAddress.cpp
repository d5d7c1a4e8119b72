#include "ui/login/LoginAddress.h"

#include "ui/login/LoginFieldText.h"

#include <QUrl>

bool LoginAddress::isHostOnly(const QString &text)
{
    if (text.isEmpty() || LoginFieldText::hasInvisibleCharacter(text))
        return false;
    for (const QChar c : text) {
        if (c.isSpace() || QStringView(u"/\\?#@[]").contains(c))
            return false;
    }
    // A colon belongs to an IPv6 address, which the URL parser checks as
    // one; "address:port" fails that check.
    QUrl url;
    url.setHost(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty();
}
