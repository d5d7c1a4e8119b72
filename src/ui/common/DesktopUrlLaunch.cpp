#include "ui/common/DesktopUrlLaunch.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

void DesktopUrlLaunch::launch(const QUrl &url, std::function<void(bool opened)> done)
{
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty()) {
        done(QDesktopServices::openUrl(url));
        return;
    }
    // xdg-open ends once the application has the address (or, started
    // straight, when it ends); it fails at once when nothing takes the scheme.
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProgram(xdgOpen);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    auto tell = std::make_shared<std::function<void(bool)>>(std::move(done));
    const auto end = [process, tell](bool opened) {
        if (auto answer = std::exchange(*tell, nullptr))
            answer(opened);
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, process, [end](int code, QProcess::ExitStatus status) {
        end(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [end](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            end(false);
    });
    process->start();
}
