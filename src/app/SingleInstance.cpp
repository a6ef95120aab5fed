#include "app/SingleInstance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#include "platform/XdgPaths.h"

namespace app {

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent), m_name(std::move(name)), m_server(new QLocalServer(this)) {
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::AccountName() {
    // The account's settings folder is part of the name: a session with settings folders of
    // its own (a test, a second profile) counts as another account and runs beside this one.
    const QByteArray settings = QByteArray::fromStdString(platform::ConfigHome());
    const QByteArray digest = QCryptographicHash::hash(settings, QCryptographicHash::Sha256);
    return QStringLiteral("orvane-%1-%2")
        .arg(static_cast<qulonglong>(::getuid()))
        .arg(QString::fromLatin1(digest.toHex().left(12)));
}

bool SingleInstance::Listen() {
    // Someone answers: a copy runs. Nobody answers: no copy, or a socket left by one that died.
    // (Listening with access options would silently replace a live copy's socket, so ask first.)
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(500)) return false;
    QLocalServer::removeServer(m_name);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);  // this account only
    return m_server->listen(m_name);
}

bool SingleInstance::Send(const QString& name, Request request, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs)) return false;
    const char byte = static_cast<char>(request);
    socket.write(&byte, 1);
    const bool sent = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return sent;
}

void SingleInstance::OnConnection() {
    while (QLocalSocket* client = m_server->nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        connect(client, &QLocalSocket::readyRead, this, [this, client] {
            // One byte per request; anything else from a peer is ignored.
            char byte = 0;
            while (client->read(&byte, 1) == 1) {
                if (byte == static_cast<char>(Request::kActivate)) emit activateRequested();
                if (byte == static_cast<char>(Request::kClose)) emit closeRequested();
            }
        });
    }
}

}  // namespace app
