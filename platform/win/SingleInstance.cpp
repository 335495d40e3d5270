#include "platform/win/SingleInstance.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

namespace {

// A folder only this user can use: a real folder (not a link), ours, closed to everyone else.
bool IsPrivateFolder(const std::string& path, std::string* why)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        *why = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        *why = path + " is not a folder";
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        *why = path + " belongs to another user";
        return false;
    }
    if ((st.st_mode & 077) != 0) {
        *why = path + " is open to other users";
        return false;
    }
    return true;
}

// The desktop session the program runs in: its display. Two sessions of one user (two displays)
// each keep their own instance; starts within one session share one.
std::string SessionKey()
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    std::string key = wayland && *wayland ? std::string("wayland-") + wayland
                      : x11 && *x11       ? std::string("x11-") + x11
                                          : std::string("nodisplay");
    for (char& c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
            c = '_';
    // A display given as a long path must not push the socket's path past what a socket takes.
    if (key.size() > 40)
        key = key.substr(0, 20) + "-" +
              QCryptographicHash::hash(QByteArray::fromStdString(key), QCryptographicHash::Sha1).toHex().left(16).toStdString();
    return key;
}

std::string ServerNameFor(const std::string& title)
{
    std::string why;
    const std::string folder = PrivateRuntimeFolder(&why);
    if (folder.empty())
        return {};
    QByteArray hash = QCryptographicHash::hash(QByteArray::fromStdString(title), QCryptographicHash::Sha1).toHex();
    return folder + "/calivo-" + hash.left(16).toStdString() + "-" + SessionKey();
}

} // namespace

std::string PrivateRuntimeFolder(std::string* why)
{
    std::string runtimeWhy;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime == '/') {
        if (IsPrivateFolder(runtime, &runtimeWhy))
            return runtime;
    } else {
        runtimeWhy = "XDG_RUNTIME_DIR is not set";
    }
    // The same fallback every start of this user picks, so that starts still find each other.
    std::error_code ec;
    std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec)
        temp = "/tmp";
    const std::string fallback = (temp / ("calivo-runtime-" + std::to_string(::geteuid()))).string();
    if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = runtimeWhy + "; cannot create " + fallback + ": " + std::strerror(errno);
        return {};
    }
    std::string fallbackWhy;
    if (!IsPrivateFolder(fallback, &fallbackWhy)) {
        *why = runtimeWhy + "; " + fallbackWhy;
        return {};
    }
    return fallback;
}

SingleInstance::SingleInstance(std::string title) : serverName_(ServerNameFor(title))
{
    if (serverName_.empty())
        PrivateRuntimeFolder(&problem_);
}

SingleInstance::~SingleInstance() { delete static_cast<QLocalServer*>(server_); }

bool SingleInstance::RaiseRunningInstance()
{
    if (serverName_.empty())
        return false;
    // Only a socket of this user counts; the folder is private, this is the second lock.
    struct stat st {};
    if (::lstat(serverName_.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
        return false;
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
    if (serverName_.empty())
        return false;   // problem_ says why
    auto* server = new QLocalServer();
    server_ = server;
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = QString::fromStdString(serverName_);
    if (!server->listen(name)) {
        // Whatever holds the name in our own folder did not answer above: a socket left by an
        // instance that ended without cleaning up, or a stray file. Ours to replace.
        QLocalServer::removeServer(name);
        if (!server->listen(name)) {
            problem_ = serverName_ + ": " + server->errorString().toStdString();
            return false;
        }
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
