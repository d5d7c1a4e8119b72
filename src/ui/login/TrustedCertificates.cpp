#include "ui/login/TrustedCertificates.h"

#include "service/http/TlsTrustStore.h"

#include <QSettings>
#include <QUrl>

namespace {
const QString kGroup = QStringLiteral("trusted_certificates");
}

void TrustedCertificates::load(QSettings &settings)
{
    settings.beginGroup(kGroup);
    const QStringList hostPorts = settings.childKeys();
    for (const QString &hostPort : hostPorts) {
        const QString fingerprint = settings.value(hostPort).toString();
        if (!fingerprint.isEmpty())
            wp::TlsTrustStore::shared().pin(hostPort, fingerprint);
    }
    settings.endGroup();
}

void TrustedCertificates::trust(QSettings &settings, const QString &hostPort, const QString &fingerprint)
{
    wp::TlsTrustStore::shared().pin(hostPort, fingerprint);
    settings.beginGroup(kGroup);
    settings.setValue(hostPort, fingerprint);
    settings.endGroup();
}

QString TrustedCertificates::hostPortOf(const QString &address, qint32 port)
{
    // The host as the request's URL gives it (lower case, IPv6 without
    // brackets), so that the key is the one the HTTP layer looks up.
    const QUrl url(QStringLiteral("https://%1:%2/").arg(address).arg(port));
    return url.host() + QLatin1Char(':') + QString::number(port);
}
