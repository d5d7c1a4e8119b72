#include "ui/homepage/KLNVRWebView.h"

#include "service/core/KLLog.h"
#include "ui/common/UiLog.h"
#include "ui/homepage/CameraHomePageAddress.h"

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
    // The camera's page talks to its own console: its lines are the engine's,
    // shown with the engine's (BrowserEngineLog), not among the program's.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int lineNumber,
                                  const QString &sourceID) override
    {
        KLLogDebug(wpUiBrowser(),
                   QStringLiteral("[Home page] console: %1 (%2:%3)").arg(message, sourceID).arg(lineNumber));
    }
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
    // The engine's own line about it is kept quiet (BrowserEngineLog).
    connect(page_, &QWebEnginePage::renderProcessTerminated, this,
            [](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                if (status != QWebEnginePage::NormalTerminationStatus)
                    KLLogWarning(wpUiBrowser(), QStringLiteral("[Home page] the page's process ended abnormally "
                                                               "(status %1, exit code %2)")
                                                    .arg(int(status))
                                                    .arg(exitCode));
            });
}

// The engine wants a profile's pages gone before the profile.
KLNVRWebView::~KLNVRWebView()
{
    delete page_;
}

void KLNVRWebView::connectHomePage()
{
    if (targetURL_.isEmpty()) {
        KLLogWarning(wpUi(), QStringLiteral("url is Nil"));
        return;
    }
    const QUrl url = wp::ui::cameraHomePageURL(targetURL_);
    if (!url.isValid()) {
        KLLogWarning(wpUi(), QStringLiteral("[Home page] not a camera address, nothing loaded"));
        return;
    }
    load(url);
}
