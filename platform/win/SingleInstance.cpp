#include "platform/win/SingleInstance.h"

#include <unistd.h>

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

namespace {
std::string ServerNameFor(const std::string& title)
{
    // Per user, and free of characters a socket name cannot carry.
    QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(title), QCryptographicHash::Sha1).toHex();
    return "calivo-instance-" + std::to_string(getuid()) + "-" + hash.left(16).toStdString();
}
} // namespace

SingleInstance::SingleInstance(std::string title) : serverName_(ServerNameFor(title)) {}

SingleInstance::~SingleInstance() { delete static_cast<QLocalServer*>(server_); }

bool SingleInstance::RaiseRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(serverName_));
    if (!socket.waitForConnected(500)) return false;
    socket.write("raise\n");
    socket.waitForBytesWritten(500);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::Listen(std::function<void()> onRaise)
{
    auto* server = new QLocalServer();
    server_ = server;
    const QString name = QString::fromStdString(serverName_);
    if (!server->listen(name)) {
        // A socket left behind by an instance that crashed: nobody answered on it above.
        QLocalServer::removeServer(name);
        if (!server->listen(name)) return false;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server, onRaise] {
        while (QLocalSocket* s = server->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::readyRead, s, [s, onRaise] {
                if (s->readAll().startsWith("raise") && onRaise) onRaise();
                s->disconnectFromServer();
            });
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
        }
    });
    return true;
}
