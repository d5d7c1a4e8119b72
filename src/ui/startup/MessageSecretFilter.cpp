#include "ui/startup/MessageSecretFilter.h"

#include <QRegularExpression>

#include <atomic>
#include <mutex>

namespace {

std::atomic<QtMessageHandler> g_next{nullptr};

void filterAndPass(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (const QtMessageHandler next = g_next.load())
        next(type, context, MessageSecretFilter::filtered(message));
}

} // namespace

void MessageSecretFilter::install()
{
    static std::once_flag once;
    std::call_once(once, [] { g_next.store(qInstallMessageHandler(&filterAndPass)); });
}

QString MessageSecretFilter::filtered(const QString &line)
{
    static const QRegularExpression parameter(
        QStringLiteral("([?&#;](?:sid|session|session_id|password|passwd|pwd|pass)=)[^&#;\\s'\"]*"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression addressPassword(QStringLiteral("(\\b[A-Za-z][A-Za-z0-9+.-]*://[^/@\\s:]*:)[^@\\s/]*@"));
    static const QRegularExpression authorization(QStringLiteral("(authorization:\\s*\\w+\\s+)\\S+"),
                                                  QRegularExpression::CaseInsensitiveOption);
    QString out = line;
    out.replace(parameter, QStringLiteral("\\1***"));
    out.replace(addressPassword, QStringLiteral("\\1***@"));
    out.replace(authorization, QStringLiteral("\\1***"));
    return out;
}
