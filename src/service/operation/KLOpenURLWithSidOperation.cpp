#include "service/operation/KLOpenURLWithSidOperation.h"

#include "service/dataservice/KLURLOpener.h"
#include "service/util/KLURLEscape.h"

#include <QUrl>

KLOpenURLWithSidOperation::KLOpenURLWithSidOperation(std::shared_ptr<KLNVRServer> server, const QString &cgiCommand)
    : KLWatchpostBaseOperation(std::move(server))
{
    setCgiParams(cgiCommand);
}

void KLOpenURLWithSidOperation::start()
{
    KLWatchpostBaseOperation::start();
    // The id is the one this very server issued (getAuthSid keeps it per
    // server), so it never reaches another server's page.
    const QString sid = getAuthSid();
    if (sid.isEmpty()) {
        cancel();
        return;
    }
    KLURLOpener::open(QUrl(urlStringWithCGICommand(cgiParams()) + QStringLiteral("&sid=") +
                           KLURLEscape::escapeQueryValue(sid)));
    finish();
}
