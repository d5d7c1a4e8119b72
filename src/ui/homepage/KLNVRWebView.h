#pragma once

#include <QString>
#include <QWebEngineView>

class QWebEnginePage;
class QWebEngineProfile;

// The browser of the camera home-page window. Pages run in an off-the-record
// profile (nothing is kept on disk), get no access to local files and cannot
// navigate to anything but http and https; the address given is loaded only
// when it is a plain camera address (cameraHomePageURL).
// Main thread only.
// No Q_OBJECT, for the reason KLNVRIPCAMHomePageWindowController gives.
class KLNVRWebView : public QWebEngineView {
public:
    explicit KLNVRWebView(QWidget *parent = nullptr);
    ~KLNVRWebView() override;

    void setURL(const QString &url) { targetURL_ = url; }
    QString targetURL() const { return targetURL_; }
    // Loads targetURL(); an empty or unusable address loads nothing.
    void connectHomePage();

private:
    QString targetURL_;
    QWebEngineProfile *profile_;
    QWebEnginePage *page_;
};
