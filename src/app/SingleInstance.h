#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace app {

// Only one dictation program runs per account. The first copy listens on a local socket named
// for the account; a later start asks it to come to the front (or, for setup, to close) and
// ends.
class SingleInstance final : public QObject {
    Q_OBJECT

  public:
    enum class Request : char { kActivate = 'A', kClose = 'C' };

    explicit SingleInstance(QString name = AccountName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Becomes the running copy. False when another copy already listens; a socket left by a
    // copy that died is taken over.
    bool Listen();
    // Asks the running copy; false when none answered within the time-out.
    static bool Send(const QString& name, Request request, int timeoutMs = 1000);
    static QString AccountName();  // "orvane-<uid>-<hash of the settings folder>"

  signals:
    void activateRequested();
    void closeRequested();

  private:
    void OnConnection();

    QString m_name;
    QLocalServer* m_server;
};

}  // namespace app
