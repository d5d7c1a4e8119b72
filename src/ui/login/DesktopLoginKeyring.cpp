#include "ui/login/DesktopLoginKeyring.h"

#include "service/core/KLLog.h"
#include "ui/common/UiLog.h"

#include <QCoreApplication>

#include <qt6keychain/keychain.h>

namespace wp::ui {
namespace {

const QString kEntryKey = QStringLiteral("login_password");

// Jobs delete themselves when they finish; the application reclaims those
// still running when it ends.
template <typename Job>
Job *newJob(const QString &service)
{
    auto *job = new Job(service, QCoreApplication::instance());
    job->setAutoDelete(true);
    job->setKey(kEntryKey);
    return job;
}

} // namespace

DesktopLoginKeyring::DesktopLoginKeyring(QString service) : service_(std::move(service)) {}

void DesktopLoginKeyring::readPassword(ReadHandler done)
{
    auto *job = newJob<QKeychain::ReadPasswordJob>(service_);
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job *ended) {
        const auto *read = static_cast<QKeychain::ReadPasswordJob *>(ended);
        switch (read->error()) {
        case QKeychain::NoError:
            done(ReadResult::Found, read->textData());
            return;
        case QKeychain::EntryNotFound:
            done(ReadResult::NotFound, QString());
            return;
        default:
            KLLogInfo(wpUi(), QStringLiteral("[DesktopLoginKeyring]  no keyring: %1").arg(read->errorString()));
            done(ReadResult::Unavailable, QString());
            return;
        }
    });
    job->start();
}

void DesktopLoginKeyring::writePassword(const QString &password)
{
    auto *job = newJob<QKeychain::WritePasswordJob>(service_);
    job->setTextData(password);
    QObject::connect(job, &QKeychain::Job::finished, job, [](QKeychain::Job *ended) {
        if (ended->error() != QKeychain::NoError)
            KLLogInfo(wpUi(), QStringLiteral("[DesktopLoginKeyring]  password not remembered: %1").arg(ended->errorString()));
    });
    job->start();
}

void DesktopLoginKeyring::deletePassword()
{
    auto *job = newJob<QKeychain::DeletePasswordJob>(service_);
    QObject::connect(job, &QKeychain::Job::finished, job, [](QKeychain::Job *ended) {
        if (ended->error() != QKeychain::NoError && ended->error() != QKeychain::EntryNotFound)
            KLLogWarning(wpUi(), QStringLiteral("[DesktopLoginKeyring]  remembered password not deleted: %1")
                      .arg(ended->errorString()));
    });
    job->start();
}

} // namespace wp::ui
