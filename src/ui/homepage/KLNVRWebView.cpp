#include "homepage/KLNVRWebView.h"

#include "core/KLLog.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// A camera's page may link anywhere on the web, but never to local files or
// other schemes the engine would hand to the desktop.
class CameraHomePage final : public QWebEnginePage {
public:
    CameraHomePage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent) {}

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool) override { return isWebScheme(url.scheme()); }
};

} // namespace

KLNVRWebView::KLNVRWebView(QWidget *parent)
    : QWebEngineView(parent)
    , profile_(new QWebEngineProfile(this)) // no storage name: off the record
    , page_(new CameraHomePage(profile_, this))
{
    QWebEngineSettings *settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    setPage(page_);
}

// The engine wants a profile's pages gone before the profile.
KLNVRWebView::~KLNVRWebView()
{
    delete page_;
}

QString KLNVRWebView::homePageAddress(const QString &address, qint64 port)
{
    if (port <= 0 || port > 65535)
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(address.trimmed(), QUrl::StrictMode);
    url.setPort(int(port));
    if (!url.isValid() || url.host().isEmpty())
        return {};
    return url.toString(QUrl::FullyEncoded);
}

QUrl KLNVRWebView::homePageURL(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const bool plain = url.isValid() && isWebScheme(url.scheme()) && !url.host().isEmpty() &&
                       url.userInfo().isEmpty() && (url.path().isEmpty() || url.path() == QLatin1String("/")) &&
                       !url.hasQuery() && !url.hasFragment();
    return plain ? url : QUrl();
}

void KLNVRWebView::connectHomePage()
{
    if (targetURL_.isEmpty()) {
        KLLog(QStringLiteral("url is Nil"));
        return;
    }
    const QUrl url = homePageURL(targetURL_);
    if (!url.isValid()) {
        KLLog(QStringLiteral("[Home page] not a camera address, nothing loaded"));
        return;
    }
    load(url);
}
