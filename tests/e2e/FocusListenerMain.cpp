// atspi-focus-listener: a client of the accessibility bus (AT_SPI_BUS_ADDRESS) that watches the
// focus as a screen reader does. It registers for the focus moving and, at each move, asks the
// object that took the keyboard for its role, its name and its state, and walks up its parents to
// its window for the window's name, while the program is still busy with what moved the focus.
// It prints "listening" once registered, then a line for each move it was told of:
//   focus <role> '<name>' [focused] in '<window name>'
// It runs until it is ended (SIGTERM) or the bus goes away.
//
// With --announce it also tells the desktop's programs where the accessibility bus is and that a
// screen reader is on, as the desktop's bus launcher does: it owns org.a11y.Bus on the session
// bus (DBUS_SESSION_BUS_ADDRESS), whose GetAddress gives AT_SPI_BUS_ADDRESS and whose
// org.a11y.Status says IsEnabled and ScreenReaderEnabled. Qt's bridge finds the bus that way.
#include <cstdio>

#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QObject>
#include <QThread>

namespace {

constexpr const char* kAccessible = "org.a11y.atspi.Accessible";
constexpr int kAskTimeoutMs = 5000;

class FocusListener : public QObject {
    Q_OBJECT
public:
    explicit FocusListener(QDBusConnection bus) : bus_(std::move(bus)) {}

    bool Register()
    {
        // The registry may still be starting.
        QElapsedTimer waited;
        waited.start();
        while (!RegistryUp()) {
            if (waited.elapsed() > 10000) return false;
            QThread::msleep(20);
        }
        QDBusMessage reg = QDBusMessage::createMethodCall("org.a11y.atspi.Registry", "/org/a11y/atspi/registry",
                                                          "org.a11y.atspi.Registry", "RegisterEvent");
        reg << QString("object:state-changed:focused") << QStringList() << QString();
        if (bus_.call(reg, QDBus::Block, kAskTimeoutMs).type() == QDBusMessage::ErrorMessage) return false;
        return bus_.connect(QString(), QString(), "org.a11y.atspi.Event.Object", "StateChanged", this,
                            SLOT(StateChanged(QDBusMessage)));
    }

public slots:
    void StateChanged(const QDBusMessage& message)
    {
        const QList<QVariant> args = message.arguments();
        if (args.size() < 2 || args[0].toString() != "focused" || args[1].toInt() != 1) return;
        const QString app = message.service();
        const QString path = message.path();
        const QString role = Ask(app, path, "GetRoleName").toString();
        const QString name = Property(app, path, "Name").toString();
        // The state set is two words of bits; bit 12 of the first is "focused".
        const QList<uint> states = qdbus_cast<QList<uint>>(Ask(app, path, "GetState"));
        const bool focused = !states.isEmpty() && (states.first() & (1u << 12)) != 0;
        std::printf("focus %s '%s'%s in '%s'\n", qPrintable(role), qPrintable(name), focused ? " focused" : "",
                    qPrintable(WindowName(app, path)));
        std::fflush(stdout);
    }

private:
    bool RegistryUp()
    {
        QDBusMessage ask = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                          "org.freedesktop.DBus", "NameHasOwner");
        ask << QString("org.a11y.atspi.Registry");
        const QDBusMessage reply = bus_.call(ask, QDBus::Block, kAskTimeoutMs);
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
               reply.arguments().first().toBool();
    }

    QVariant Ask(const QString& app, const QString& path, const QString& method)
    {
        const QDBusMessage reply =
            bus_.call(QDBusMessage::createMethodCall(app, path, kAccessible, method), QDBus::Block, kAskTimeoutMs);
        return reply.arguments().isEmpty() ? QVariant() : reply.arguments().first();
    }

    QVariant Property(const QString& app, const QString& path, const QString& property)
    {
        QDBusMessage get =
            QDBusMessage::createMethodCall(app, path, "org.freedesktop.DBus.Properties", "Get");
        get << QString(kAccessible) << property;
        const QDBusMessage reply = bus_.call(get, QDBus::Block, kAskTimeoutMs);
        if (reply.arguments().isEmpty()) return {};
        return reply.arguments().first().value<QDBusVariant>().variant();
    }

    // Up the parents to the first frame, dialog or window.
    QString WindowName(QString app, QString path)
    {
        for (int depth = 0; depth < 40; ++depth) {
            const QString role = Ask(app, path, "GetRoleName").toString();
            if (role == "frame" || role == "dialog" || role == "window") return Property(app, path, "Name").toString();
            const QVariant parent = Property(app, path, "Parent");
            if (!parent.canConvert<QDBusArgument>()) break;
            const QDBusArgument arg = parent.value<QDBusArgument>();
            QDBusObjectPath parentPath;
            arg.beginStructure();
            arg >> app >> parentPath;
            arg.endStructure();
            path = parentPath.path();
            if (path.isEmpty() || path == "/org/a11y/atspi/null") break;
        }
        return {};
    }

    QDBusConnection bus_;
};

// The accessibility bus's address, on the session bus.
class BusAnnouncement : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Bus")
public:
    BusAnnouncement(QObject* parent, QString address) : QDBusAbstractAdaptor(parent), address_(std::move(address)) {}
public slots:
    QString GetAddress() { return address_; }

private:
    QString address_;
};

// That a screen reader is on.
class ScreenReaderStatus : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.a11y.Status")
    Q_PROPERTY(bool IsEnabled READ IsEnabled)
    Q_PROPERTY(bool ScreenReaderEnabled READ ScreenReaderEnabled)
public:
    explicit ScreenReaderStatus(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    bool IsEnabled() const { return true; }
    bool ScreenReaderEnabled() const { return true; }
};

bool Announce(const QString& address, QObject* owner)
{
    QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) return false;
    auto* object = new QObject(owner);
    new BusAnnouncement(object, address);
    new ScreenReaderStatus(object);
    return session.registerObject("/org/a11y/bus", object) && session.registerService("org.a11y.Bus");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString address = qEnvironmentVariable("AT_SPI_BUS_ADDRESS");
    if (address.isEmpty()) {
        std::fprintf(stderr, "atspi-focus-listener: AT_SPI_BUS_ADDRESS is not set\n");
        return 2;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address, "a11y");
    if (!bus.isConnected()) {
        std::fprintf(stderr, "atspi-focus-listener: cannot connect to %s\n", qPrintable(address));
        return 1;
    }
    FocusListener listener(bus);
    if (!listener.Register()) {
        std::fprintf(stderr, "atspi-focus-listener: the registry did not take the listener\n");
        return 1;
    }
    if (app.arguments().contains("--announce") && !Announce(address, &app)) {
        std::fprintf(stderr, "atspi-focus-listener: cannot announce the bus on the session bus\n");
        return 1;
    }
    std::printf("listening\n");
    std::fflush(stdout);
    return app.exec();
}

#include "FocusListenerMain.moc"
