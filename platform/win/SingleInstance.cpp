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

// An X display as the session it names: ":N", ":N.S", "unix:N" and "unix:N.S" all reach the local
// display N (the screen changes nothing about the server), so they are one session. A host stays
// as it is: "localhost:10" is a TCP display (an ssh-forwarded one, say), not the local display 10.
std::string X11Session(const std::string& display)
{
    const auto colon = display.rfind(':');
    if (colon == std::string::npos) return display;
    std::string host = display.substr(0, colon);
    const std::string rest = display.substr(colon + 1);
    const auto dot = rest.find('.');
    const std::string number = rest.substr(0, dot);
    const std::string screen = dot == std::string::npos ? "0" : rest.substr(dot + 1);
    const auto digits = [](const std::string& s) {
        return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
    };
    if (!digits(number) || !digits(screen)) return display;
    if (host == "unix") host.clear();
    return host + ":" + number;
}

// The desktop session the program runs in: its display. Two sessions of one user (two displays)
// each keep their own instance; starts within one session share one, however they spell it.
std::string SessionKey()
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    std::string key = wayland && *wayland ? std::string("wayland-") + wayland
                      : x11 && *x11       ? "x11-" + X11Session(x11)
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

// The fallback runtime folder: "calivo-runtime-<uid>" in the temporary folder, made private when
// missing. The same for every start of this user, so that starts still find each other.
std::string FallbackRuntimeFolder(std::string* why)
{
    std::error_code ec;
    std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    if (ec)
        temp = "/tmp";
    const std::string fallback = (temp / ("calivo-runtime-" + std::to_string(::geteuid()))).string();
    if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
        *why = "cannot create " + fallback + ": " + std::strerror(errno);
        return {};
    }
    if (!IsPrivateFolder(fallback, why))
        return {};
    return fallback;
}

// Where the instance of this title and session listens: in the user's private runtime folder,
// and also in the fallback folder when that is another one. A start that lost XDG_RUNTIME_DIR
// (su, a terminal started without it) knows only the fallback, and a start with it looks in both,
// so starts with and without it find each other.
std::vector<std::string> ServerNamesFor(const std::string& title)
{
    std::vector<std::string> names;
    const std::string leaf =
        "/calivo-" +
        QCryptographicHash::hash(QByteArray::fromStdString(title), QCryptographicHash::Sha1).toHex().left(16).toStdString() +
        "-" + SessionKey();
    std::string why;
    const std::string folder = PrivateRuntimeFolder(&why);
    if (folder.empty())
        return names;
    names.push_back(folder + leaf);
    const std::string fallback = FallbackRuntimeFolder(&why);
    if (!fallback.empty() && fallback != folder)
        names.push_back(fallback + leaf);
    return names;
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
    std::string fallbackWhy;
    const std::string fallback = FallbackRuntimeFolder(&fallbackWhy);
    if (fallback.empty())
        *why = runtimeWhy + "; " + fallbackWhy;
    return fallback;
}

SingleInstance::SingleInstance(std::string title) : names_(ServerNamesFor(title))
{
    if (names_.empty())
        PrivateRuntimeFolder(&problem_);
}

SingleInstance::~SingleInstance()
{
    for (void* server : servers_) delete static_cast<QLocalServer*>(server);
}

bool SingleInstance::RaiseRunningInstance()
{
    for (const std::string& name : names_) {
        // Only a socket of this user counts; the folder is private, this is the second lock.
        struct stat st {};
        if (::lstat(name.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        QLocalSocket socket;
        socket.connectToServer(QString::fromStdString(name));
        if (!socket.waitForConnected(500)) continue;
        socket.write("raise\n");
        socket.waitForBytesWritten(500);
        socket.disconnectFromServer();
        return true;
    }
    return false;
}

bool SingleInstance::Listen(std::function<void()> onRaise)
{
    if (names_.empty())
        return false;   // problem_ says why
    bool listening = false;
    for (const std::string& serverName : names_) {
        auto* server = new QLocalServer();
        servers_.push_back(server);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        const QString name = QString::fromStdString(serverName);
        if (!server->listen(name)) {
            // Whatever holds the name in our own folder did not answer above: a socket left by an
            // instance that ended without cleaning up, or a stray file. Ours to replace.
            QLocalServer::removeServer(name);
            if (!server->listen(name)) {
                // The runtime folder's socket is the lock; the fallback's only helps starts that
                // lost XDG_RUNTIME_DIR find this one.
                if (serverName == names_.front())
                    problem_ = serverName + ": " + server->errorString().toStdString();
                continue;
            }
        }
        listening = listening || serverName == names_.front();
        QObject::connect(server, &QLocalServer::newConnection, server, [server, onRaise] {
            while (QLocalSocket* s = server->nextPendingConnection()) {
                QObject::connect(s, &QLocalSocket::readyRead, s, [s, onRaise] {
                    if (s->readAll().startsWith("raise") && onRaise) onRaise();
                    s->disconnectFromServer();
                });
                QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    return listening;
}
