#include "platform/vcl/KeyOrder.h"

#include <optional>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

#include "platform/vcl/ApplicationTies.h"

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

// On each window of the program, after every filter of the application's (an accessibility
// bridge's among them, whatever the order they were installed in): a key press gets here when it
// is delivered, not when the window system reported it.
class OfferOnDelivery : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* window, QEvent* event) override
    {
        if (!event->spontaneous()) return false;   // a posted press: Qt offers it as it delivers it
        if (event->type() == QEvent::ShortcutOverride) {
            // Taken for now, so the shortcuts wait and the press comes.
            held_ = StampOf(*static_cast<QKeyEvent*>(event));
            event->accept();
            return true;
        }
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (held_ != StampOf(*key)) return false;
        held_.reset();
        // Delivered as a posted press is: the control that has the keyboard (or the opened list)
        // is offered it, then the shortcuts, then it gets the press unless a shortcut took it.
        QKeyEvent posted(key->type(), key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                         key->nativeModifiers(), key->text(), key->isAutoRepeat(), key->count(), key->device());
        posted.setTimestamp(key->timestamp());
        QCoreApplication::sendEvent(window, &posted);
        event->setAccepted(posted.isAccepted());
        return true;
    }

private:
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

void KeepKeysInOrder()
{
    static QPointer<WindowsOfKeys> filter;
    if (filter || !ApplicationTies()) return;
    filter = new WindowsOfKeys(ApplicationTies());
    QCoreApplication::instance()->installEventFilter(filter);
}
