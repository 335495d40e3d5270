#include "platform/vcl/KeyOrder.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "platform/vcl/ApplicationTies.h"
#include "platform/vcl/ArrivingInput.h"

namespace {

// What tells a key press from another: the window system gives a key's offer and its press the
// same time stamp.
struct KeyStamp {
    quint64 Time;
    int Key;
    Qt::KeyboardModifiers Modifiers;
    bool operator==(const KeyStamp&) const = default;
};

KeyStamp StampOf(const QKeyEvent& key) { return {key.timestamp(), key.key(), key.modifiers()}; }

// A key press the window system reported, from its offer until its press is delivered: what its
// press is told apart by, and whether the window refused the user's input when the key came.
struct Arrival {
    QPointer<QWindow> Window;
    KeyStamp Stamp;
    QString Text;
    bool Refused;
};

// The key presses reported and not delivered yet, oldest first.
std::vector<Arrival> g_arrivals;

// Where a key reported to `window` goes when it is delivered, as the window hands it on: a widget
// that holds the keyboard, else an opened drop-down, else the control that has the window's
// keyboard.
QObject* KeyReceiver(QWindow* window)
{
    if (QWidget* grabber = QWidget::keyboardGrabber()) return grabber;
    if (QWidget* popup = QApplication::activePopupWidget()) return popup->focusWidget() ? popup->focusWidget() : popup;
    return window->focusObject() ? window->focusObject() : window;
}

// On each window of the program, after every filter of the application's (an accessibility
// bridge's among them, whatever the order they were installed in): a key press gets here when it
// is delivered, not when the window system reported it.
class OfferOnDelivery : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = static_cast<QWindow*>(watched);
        if (!event->spontaneous()) return DeliverHeldBack(window, event);
        if (event->type() == QEvent::ShortcutOverride) {
            // Taken for now, so the shortcuts wait and the press comes.
            const auto* key = static_cast<QKeyEvent*>(event);
            held_ = StampOf(*key);
            Arrived({window, *held_, key->text(), UserInputRefused(KeyReceiver(window), event)});
            event->accept();
            return true;
        }
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (held_ != StampOf(*key)) return false;
        held_.reset();
        // Nothing held this one back, so nothing holds the ones before it either: any still listed
        // never came (the window system's offer without a press).
        const auto it = std::find_if(g_arrivals.begin(), g_arrivals.end(),
                                     [&](const Arrival& a) { return a.Window == window && a.Stamp == StampOf(*key); });
        if (it != g_arrivals.end()) g_arrivals.erase(g_arrivals.begin(), it + 1);
        // Delivered as a posted press is: the control that has the keyboard (or the opened list)
        // is offered it, then the shortcuts, then it gets the press unless a shortcut took it.
        Resend(window, key);
        return true;
    }

private:
    // Sends a copy of `key` to `target` as a posted key is sent, and takes over whether it was used.
    static void Resend(QObject* target, QKeyEvent* key)
    {
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                       key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count(), key->device());
        copy.setTimestamp(key->timestamp());
        QCoreApplication::sendEvent(target, &copy);
        key->setAccepted(copy.isAccepted());
    }

    void Arrived(const Arrival& arrival)
    {
        // A key the screen reader kept for itself never comes back: its place is taken by the
        // keys after it, and the list stays short.
        if (g_arrivals.size() >= 64) g_arrivals.erase(g_arrivals.begin());
        g_arrivals.push_back(arrival);
    }

    // A key press handed back by whoever held it (an accessibility bridge posts its own copy, in
    // the order the keys came, once its screen reader has seen it), or one the program sends.
    bool DeliverHeldBack(QWindow* window, QEvent* event)
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (event->type() == QEvent::KeyPress) {
            const auto it = std::find_if(g_arrivals.begin(), g_arrivals.end(), [&](const Arrival& a) {
                return a.Window == window && a.Stamp.Key == key->key() && a.Stamp.Modifiers == key->modifiers() &&
                       a.Text == key->text();
            });
            if (it != g_arrivals.end()) {
                const bool refused = it->Refused;
                // The ones before it were kept by the screen reader.
                g_arrivals.erase(g_arrivals.begin(), it + 1);
                if (refused) {
                    // It came while its window took no input (a command ran): it goes nowhere, as
                    // it would have had nothing held it back.
                    event->accept();
                    return true;
                }
            }
        }
        // The window the key came to has gone meanwhile (an opened list that the key before
        // closed): the key goes where the keyboard is now, as the window system would have sent
        // it had the key before been taken at once.
        if (window->isVisible()) return false;
        QWindow* now = QGuiApplication::focusWindow();
        if (!now || !now->isVisible()) {
            QWidget* active = QApplication::activeWindow();
            now = active ? active->windowHandle() : nullptr;
        }
        if (!now || now == window || !now->isVisible()) return false;
        Resend(now, key);
        return true;
    }

    std::optional<KeyStamp> held_;
};

// On the application: puts the filter above on each window a key is reported to, before the
// window's own filters see it.
class WindowsOfKeys : public QObject {
public:
    explicit WindowsOfKeys(QObject* parent) : QObject(parent), offer_(new OfferOnDelivery(this)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ShortcutOverride && event->spontaneous() && watched->isWindowType())
            watched->installEventFilter(offer_);   // once: Qt keeps a filter in a list only once
        return false;
    }

private:
    OfferOnDelivery* offer_;
};

} // namespace

void KeyReported(QEvent* event)
{
    if (!event->spontaneous() || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)) return;
    // The menu bar takes Alt pressed and released with no key between as Alt alone, and watches
    // the keys as they come, ahead of whoever holds them back: with Alt+Down's Down still held, it
    // would see Alt's release come next and highlight the menu, and the Down delivered after it
    // would open the File menu. A key delivered later but reported earlier is told to it first, as
    // it would have been had nothing held it back.
    const auto* key = static_cast<QKeyEvent*>(event);
    const auto earlier = std::find_if(g_arrivals.begin(), g_arrivals.end(), [&](const Arrival& a) {
        return a.Stamp.Key != Qt::Key_Alt && a.Stamp.Key != Qt::Key_Meta && !(a.Stamp == StampOf(*key));
    });
    if (earlier == g_arrivals.end()) return;
    QKeyEvent press(QEvent::KeyPress, earlier->Stamp.Key, earlier->Stamp.Modifiers, earlier->Text);
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* bar = qobject_cast<QMenuBar*>(widget)) static_cast<QObject*>(bar)->eventFilter(bar, &press);
}

void KeepKeysInOrder()
{
    static QPointer<WindowsOfKeys> filter;
    if (filter || !ApplicationTies()) return;
    filter = new WindowsOfKeys(ApplicationTies());
    QCoreApplication::instance()->installEventFilter(filter);
}
