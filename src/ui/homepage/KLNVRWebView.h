#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineView>

class QWebEnginePage;
class QWebEngineProfile;

// The browser of the camera home-page window. Pages run in an off-the-record
// profile (nothing is kept on disk), get no access to local files and cannot
// navigate to anything but http and https; the address given is loaded only
// when it is a plain camera address, a host and a port and nothing else.
// Main thread only.
class KLNVRWebView : public QWebEngineView {
    Q_OBJECT
public:
    explicit KLNVRWebView(QWidget *parent = nullptr);
    ~KLNVRWebView() override;

    void setURL(const QString &url) { targetURL_ = url; }
    QString targetURL() const { return targetURL_; }
    // Loads targetURL(); an empty or unusable address loads nothing.
    void connectHomePage();

    // "http://<address>:<port>" for a camera's address and port from the
    // server; empty when the address is not a host name or IP address or the
    // port is not one.
    static QString homePageAddress(const QString &address, qint64 port);
    // The page to load for an address text: an http or https URL of a host
    // and an optional port, with no user, path, query or fragment; an
    // invalid URL for anything else.
    static QUrl homePageURL(const QString &text);

private:
    QString targetURL_;
    QWebEngineProfile *profile_;
    QWebEnginePage *page_;
};
