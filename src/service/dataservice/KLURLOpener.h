#pragma once

#include <QUrl>

#include <memory>

// Shows a server web page to the user (the desktop opens it in the default
// browser). The service holds one settable instance; openURL is always called
// on the main thread.
class KLURLOpener {
public:
    virtual ~KLURLOpener() = default;
    virtual void openURL(const QUrl &url) = 0;

    static std::shared_ptr<KLURLOpener> shared();
    static void setShared(std::shared_ptr<KLURLOpener> opener);
    // Hands the URL to the shared opener on the main thread; without an opener
    // the page is not shown.
    static void open(const QUrl &url);

protected:
    KLURLOpener() = default;
    KLURLOpener(const KLURLOpener &) = default;
    KLURLOpener &operator=(const KLURLOpener &) = default;
};
