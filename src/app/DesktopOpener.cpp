#include "app/DesktopOpener.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace app {
namespace {

// An opener still running after this long has started a handler (a browser that stays in the
// foreground): its exit says nothing more about whether the address opened.
constexpr int kVerdictMs = 15000;

}  // namespace

void OpenWithDesktop(const QUrl& address, std::function<void()> whenFailed) {
    const auto failed = std::make_shared<std::function<void()>>(std::move(whenFailed));
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        QTimer::singleShot(0, qApp, [failed] { (*failed)(); });
        return;
    }
    auto* process = new QProcess(qApp);
    process->setProgram(opener);
    process->setArguments({address.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    const auto verdict = std::make_shared<bool>(false);  // told once at most
    const auto tell = [failed, verdict](bool worked) {
        if (*verdict) return;
        *verdict = true;
        if (!worked) (*failed)();
    };
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [tell](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) tell(false);
                     });
    QObject::connect(process, &QProcess::finished, process,
                     [process, tell](int code, QProcess::ExitStatus status) {
                         tell(status == QProcess::NormalExit && code == 0);
                         process->deleteLater();
                     });
    QTimer::singleShot(kVerdictMs, process, [tell] { tell(true); });
    process->start();
}

}  // namespace app
