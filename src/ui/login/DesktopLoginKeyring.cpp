/*
 * Reads, stores and deletes the login password through QtKeychain jobs, all under kEntryKey and
 * the given service name. Each call starts one asynchronous job and reports through the job's
 * finished signal, mapping QtKeychain errors onto LoginKeyring's results. A store that fails with
 * OtherError is followed by a read, so that a missing keyring can be told apart from one that
 * refused.
 */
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
    // Parenting to the application reclaims any job still running at exit, and auto-delete frees
    // finished ones.
    auto *job = new Job(service, QCoreApplication::instance());
    job->setAutoDelete(true);
    job->setKey(kEntryKey);
    return job;
}

void read(const QString &service, LoginKeyring::ReadHandler done)
{
    auto *job = newJob<QKeychain::ReadPasswordJob>(service);
    // The job is the connection's context, so the handler lives and dies with the job.
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job *ended) {
        const auto *read = static_cast<QKeychain::ReadPasswordJob *>(ended);
        // NoError yields Found with the text and EntryNotFound yields NotFound. Every other error
        // is logged and yields Unavailable.
        switch (read->error()) {
        case QKeychain::NoError:
            done(LoginKeyring::ReadResult::Found, read->textData());
            return;
        case QKeychain::EntryNotFound:
            done(LoginKeyring::ReadResult::NotFound, QString());
            return;
        default:
            KLLogInfo(wpUi(), QStringLiteral("[DesktopLoginKeyring]  no keyring: %1").arg(read->errorString()));
            done(LoginKeyring::ReadResult::Unavailable, QString());
            return;
        }
    });
    job->start();
}

} // namespace

DesktopLoginKeyring::DesktopLoginKeyring(QString service) : service_(std::move(service)) {}

void DesktopLoginKeyring::readPassword(ReadHandler done)
{
    read(service_, std::move(done));
}

void DesktopLoginKeyring::storePassword(const QString &password, WriteHandler done)
{
    auto *job = newJob<QKeychain::WritePasswordJob>(service_);
    job->setTextData(password);
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [service = service_, done = std::move(done)](QKeychain::Job *ended) {
        // Every failure is logged once before it is mapped.
        if (ended->error() != QKeychain::NoError)
            KLLogInfo(wpUi(), QStringLiteral("[DesktopLoginKeyring]  password not remembered: %1")
                                  .arg(ended->errorString()));
        switch (ended->error()) {
        case QKeychain::NoError:
            done(WriteResult::Stored);
            return;
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented:
            done(WriteResult::Unavailable);
            return;
        case QKeychain::EntryNotFound:
        case QKeychain::CouldNotDeleteEntry:
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            done(WriteResult::Refused);
            return;
        case QKeychain::OtherError:
            break;
        }
        // A store into a keyring that does not exist (no default one, and the
        // prompt to make it cancelled) fails on a missing object, which
        // QtKeychain 0.13 reports as OtherError; so does a missing session
        // bus. A keyring that answers a read is there, and so refused.
        read(service, [done](ReadResult answer, const QString &) {
            // Found and NotFound both show that a keyring answered, so the store counts as
            // Refused. Only Unavailable from the read reports the store as Unavailable.
            done(answer == ReadResult::Unavailable ? WriteResult::Unavailable : WriteResult::Refused);
        });
    });
    job->start();
}

void DesktopLoginKeyring::deletePassword()
{
    auto *job = newJob<QKeychain::DeletePasswordJob>(service_);
    QObject::connect(job, &QKeychain::Job::finished, job, [](QKeychain::Job *ended) {
        // Deleting an entry that was never there is not warned about.
        if (ended->error() != QKeychain::NoError && ended->error() != QKeychain::EntryNotFound)
            KLLogWarning(wpUi(), QStringLiteral("[DesktopLoginKeyring]  remembered password not deleted: %1")
                      .arg(ended->errorString()));
    });
    job->start();
}

} // namespace wp::ui
