/*
 * Builds and checks camera home-page addresses with QUrl: one makes an http URL from a host and a
 * port, the other accepts only a bare http or https host with an optional port.
 */
#include "ui/homepage/CameraHomePageAddress.h"

namespace wp::ui {

QString cameraHomePageAddress(const QString &address, qint64 port)
{
    if (port <= 0 || port > 65535)
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address.trimmed(), QUrl::StrictMode);
    url.setPort(int(port));
    // StrictMode makes setHost refuse a malformed host and leave the URL invalid; an address of
    // only blanks trims to an empty host.
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url.toString(QUrl::FullyEncoded);
}

QUrl cameraHomePageURL(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme();
    const bool plain = url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
                       !url.host().isEmpty() && url.userInfo().isEmpty() &&
                       (url.path().isEmpty() || url.path() == QLatin1String("/")) && !url.hasQuery() &&
                       !url.hasFragment();
    return plain ? url : QUrl();
}

} // namespace wp::ui
