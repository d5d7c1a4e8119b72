/*
 * Builds a server's page and share addresses from its login record. The scheme comes from the SSL
 * flag or the share type, and user name, host and port are set as separate URL parts. The path and
 * query then depend on server.isOrvo(). ServerSettings, Ftp and FileExplorer always carry the user
 * name; Settings and Vaultdesk leave it out for isOrvo servers.
 */
#include "ui/tree/ServerWebPages.h"

#include "service/records/KLNVRServer.h"

namespace wp::ui {

namespace {

// The user name is given decoded, so QUrl escapes reserved characters itself; a host QUrl rejects
// leaves the URL invalid.
QUrl withServer(const QString &scheme, const KLNVRServer &server, bool withUser, bool withPort)
{
    QUrl url;
    url.setScheme(scheme);
    if (withUser)
        url.setUserName(server.mUserName(), QUrl::DecodedMode);
    url.setHost(server.mIPAdderss());
    // The ftp and smb addresses skip the port, so those clients use the scheme's default port.
    if (withPort)
        url.setPort(int(server.mPort()));
    return url;
}

QString webScheme(const KLNVRServer &server)
{
    return server.mSSL() ? QStringLiteral("https") : QStringLiteral("http");
}

} // namespace

QUrl serverPageUrl(ServerPage page, const KLNVRServer &server, quint32 random)
{
    const bool orvo = server.isOrvo();
    QUrl url;
    switch (page) {
    case ServerPage::ServerSettings:
        url = withServer(webScheme(server), server, true, true);
        url.setPath(orvo ? QStringLiteral("/") : QStringLiteral("/cgi-bin"));
        break;
    case ServerPage::Settings:
        url = withServer(webScheme(server), server, !orvo, true);
        url.setPath(orvo ? QStringLiteral("/") : QStringLiteral("/cgi-bin/server/server.cgi"));
        break;
    case ServerPage::Vaultdesk:
        url = withServer(webScheme(server), server, !orvo, true);
        if (orvo) {
            url.setPath(QStringLiteral("/cgi-bin/fm.html"));
            // For example, random 42 gives the query count=0.42.
            url.setQuery(QStringLiteral("count=0.%1").arg(random));
        } else {
            url.setPath(QStringLiteral("/cgi-bin/filemanager/filemanager.cgi"));
            url.setQuery(QStringLiteral(
                "folder=/home/httpd/cgi-bin/filemanager/share&ComboBox=ON&lang=TCH"));
        }
        break;
    case ServerPage::Ftp:
        url = withServer(QStringLiteral("ftp"), server, true, false);
        break;
    case ServerPage::FileExplorer:
        url = withServer(QStringLiteral("smb"), server, true, false);
        break;
    }
    return url;
}

QUrl treeCameraSettingsUrl(const KLNVRServer &server, qint64 sortOrder)
{
    QUrl url = withServer(webScheme(server), server, true, true);
    url.setPath(QStringLiteral("/cgi-bin/camsetting.cgi"));
    // The sort order goes into camid unchanged, so sort order 0 gives camid=0.
    url.setQuery(QStringLiteral("camid=%1").arg(sortOrder));
    return url;
}

} // namespace wp::ui
