#include "platform/vcl/DialogArrival.h"

#include <algorithm>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include "platform/vcl/ArrivingInput.h"

#ifdef CALIVO_HAVE_XCB
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace DialogArrival {

void TakeInWhatCameBefore()
{
    // A close given as a command's last request returned, or while its box is being built, is
    // still with the window system (on X, in the connection); left there, it would be handled in
    // the box's loop, which drops it for the window the box blocks. A round trip with the display
    // brings in everything the display sent until now: a close among it is handled here, and the
    // rest of the user's input goes nowhere, since it would act inside the command that asked for
    // the box. Without a display (offscreen, as the tests run) nothing waits outside the program.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
    const ArrivingInputDropped dropped;
    QGuiApplication::sync();
}

namespace {

// A dialog is not seen before its first paint has reached the screen. A close that reaches it
// before then (Alt+F4 pressed as it appeared, or the window manager's close) was given for the
// window the user saw, and goes there. Once seen, a close is the dialog's own.
class Arrival {
public:
    Arrival(QDialog& dialog, QWidget* behind, const std::function<bool()>& closing,
            const std::function<bool(QWidget*)>& closeWindowBehind)
        : dialog_(&dialog), behind_(behind), closing_(closing), closeWindowBehind_(closeWindowBehind)
    {
        Open().push_back(this);
    }
    ~Arrival() { std::erase(Open(), this); }
    Arrival(const Arrival&) = delete;
    Arrival& operator=(const Arrival&) = delete;

    static Arrival* Of(const QWidget* window)
    {
        const auto it = std::find_if(Open().begin(), Open().end(), [window](const Arrival* a) { return a->dialog_ == window; });
        return it == Open().end() ? nullptr : *it;
    }
    // The innermost dialog not yet seen, if any.
    static Arrival* Arriving()
    {
        for (auto it = Open().rbegin(); it != Open().rend(); ++it)
            if ((*it)->Unseen()) return *it;
        return nullptr;
    }
    static QEvent::Type SeenEvent()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }

    // Keys handled after the first paint may still have come before it reached the screen: those
    // that came with the window system's news of the dialog wait in the same batch, behind the
    // paint. The dialog counts as seen once they have been handled.
    void Painted()
    {
        if (seenPosted_) return;
        seenPosted_ = true;
        QCoreApplication::postEvent(dialog_, new QEvent(SeenEvent()));
    }
    void Seen() { seen_ = true; }
    bool Unseen() const { return !seen_; }

    // False when nobody behind takes the close: then it is the dialog's own.
    bool CloseBehind() { return CloseWindow(behind_); }
    // A close that went to `window` (one the dialog blocks) before the dialog was seen: false when
    // `window` is no window to close.
    bool CloseWindow(QWidget* window)
    {
        // A held key repeats: the window is closed once.
        if (std::find(closed_.begin(), closed_.end(), window) != closed_.end()) return true;
        if (!dialog_ || !closeWindowBehind_(window)) return false;
        closed_.push_back(window);
        if (closing_() && !closedForBehind_) {
            closedForBehind_ = true;
            // From the dialog's own loop: a close that came as the dialog was being shown would
            // not end a loop that has not begun.
            QMetaObject::invokeMethod(
                dialog_, [dialog = dialog_] { if (dialog) dialog->done(QDialog::Rejected); }, Qt::QueuedConnection);
        }
        return true;
    }
    bool ClosedForBehind() const { return closedForBehind_; }
    QDialog* Dialog() const { return dialog_; }

private:
    static std::vector<Arrival*>& Open()
    {
        static std::vector<Arrival*> open;
        return open;
    }
    QPointer<QDialog> dialog_;
    QPointer<QWidget> behind_;
    std::function<bool()> closing_;
    std::function<bool(QWidget*)> closeWindowBehind_;
    std::vector<QPointer<QWidget>> closed_;
    bool seenPosted_ = false;
    bool seen_ = false;
    bool closedForBehind_ = false;
};

#ifdef CALIVO_HAVE_XCB
// From the moment a box is shown until the window system gives it the keyboard (a round trip, a
// few milliseconds) the keys still go to the window the box now blocks, and a window manager's
// close still goes there too; Qt drops both, as input for a blocked window. Pressed before the
// box could be seen, they were meant for that window. A close among them is caught here, as the
// X connection delivers it and before Qt drops it, and goes to that window.
//
// A window manager takes Alt+F4 itself and passes the close on when it gets round to it: a few
// milliseconds after the box has mapped, by which time the box may have been drawn and seen. The
// close carries the time the user gave it, and the time the box was mapped is taken in the same
// clock, the server's, so a close given before the box was there goes behind whenever it comes.
class CloseBeforeArrival : public QAbstractNativeEventFilter {
public:
    // Installed while a dialog is shown on X; a dialog shown from inside another's loop nests.
    void Hold(xcb_connection_t* connection, QDialog& dialog)
    {
        if (showings_.empty()) {
            connection_ = connection;
            Learn(connection);
            QCoreApplication::instance()->installNativeEventFilter(this);
        }
        showings_.push_back({&dialog, static_cast<xcb_window_t>(dialog.winId()), Stamp::NotMapped, 0, {}});
    }
    void Release()
    {
        showings_.pop_back();
        if (showings_.empty() && QCoreApplication::instance())
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t") return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY:
            Mapped(reinterpret_cast<const xcb_map_notify_event_t*>(event)->window);
            return false;
        case XCB_PROPERTY_NOTIFY:
            return Stamped(*reinterpret_cast<const xcb_property_notify_event_t*>(event));
        case XCB_KEY_PRESS: {
            const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
            const unsigned mods = key->state & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
            if (mods != XCB_MOD_MASK_1 || !f4Codes_.count(key->detail)) return false;
            return BeforeSeen(key->event);
        }
        case XCB_CLIENT_MESSAGE: {
            const auto* m = reinterpret_cast<const xcb_client_message_event_t*>(event);
            if (m->format != 32 || m->type != wmProtocols_ || m->data.data32[0] != wmDeleteWindow_) return false;
            return WindowManagersClose(m->window, m->data.data32[1]);
        }
        default:
            return false;
        }
    }

private:
    enum class Stamp { NotMapped, Asked, Known };
    // A dialog being run, and when the server mapped it.
    struct Showing {
        QPointer<QDialog> dialog;
        xcb_window_t window;
        Stamp stamp = Stamp::NotMapped;
        uint32_t mappedAt = 0;
        // Closes stamped with a time that came while the map's time was on its way: the rule
        // waits for it. Their time and window.
        std::vector<std::pair<uint32_t, xcb_window_t>> waiting;
    };

    // True when the X window `target` is `dialog`'s own, or a native child of it.
    static bool DialogsOwn(const QDialog* dialog, xcb_window_t target)
    {
        if (target == static_cast<xcb_window_t>(dialog->winId())) return true;
        const QWidget* found = QWidget::find(static_cast<WId>(target));
        return found && found->window() == dialog;
    }
    // Gives a close for `target` to the window behind `arrival`'s dialog: false when it is the
    // dialog's own, or nobody there takes it.
    static bool GoBehind(Arrival& arrival, xcb_window_t target)
    {
        if (!arrival.Dialog() || DialogsOwn(arrival.Dialog(), target)) return false;
        // The X window may be a native child of the window the user saw.
        QWidget* found = QWidget::find(static_cast<WId>(target));
        return found ? arrival.CloseWindow(found->window()) : arrival.CloseBehind();
    }
    // A close that reaches the program while a dialog is not yet seen.
    static bool BeforeSeen(xcb_window_t target)
    {
        Arrival* arriving = Arrival::Arriving();
        return arriving && GoBehind(*arriving, target);
    }

    // A window manager's close for the window `target`, given at `time` (0: it does not say when).
    bool WindowManagersClose(xcb_window_t target, uint32_t time)
    {
        if (time != 0 && !showings_.empty()) {
            // The innermost dialog blocks every window of the program.
            Showing& top = showings_.back();
            Arrival* arrival = top.dialog ? Arrival::Of(top.dialog) : nullptr;
            if (arrival && !DialogsOwn(top.dialog, target)) {
                if (top.stamp == Stamp::Asked) {
                    top.waiting.emplace_back(time, target);
                    return true;
                }
                if (ClosedBeforeMapped(time, top.stamp == Stamp::Known, top.mappedAt) && GoBehind(*arrival, target))
                    return true;
            }
        }
        return BeforeSeen(target);
    }

    // MapNotify carries no time, and the map may be the window manager's, well after the program
    // asked for it. The server stamps every change of a property: one changed now that the news
    // of the map is here is stamped at the map or a moment after it, and before the server has
    // anything of the dialog to draw (its first paint goes out behind the stamp, on the same
    // connection), so no close stamped up to it was given for the dialog.
    void Mapped(xcb_window_t window)
    {
        if (mapStamp_ == XCB_NONE) return;
        for (Showing& s : showings_) {
            if (s.window != window || s.stamp != Stamp::NotMapped) continue;
            xcb_change_property(connection_, XCB_PROP_MODE_APPEND, window, mapStamp_, XCB_ATOM_INTEGER, 32, 0, nullptr);
            xcb_flush(connection_);
            s.stamp = Stamp::Asked;
        }
    }
    // True for the stamp asked for above: it is nobody else's business.
    bool Stamped(const xcb_property_notify_event_t& event)
    {
        if (event.atom != mapStamp_ || mapStamp_ == XCB_NONE) return false;
        for (Showing& s : showings_) {
            if (s.window != event.window || s.stamp != Stamp::Asked) continue;
            s.stamp = Stamp::Known;
            s.mappedAt = event.time;
            const uint32_t mappedAt = s.mappedAt;
            const QPointer<QDialog> dialog = s.dialog;
            // Closing a window runs the program's handlers, which may show another dialog.
            const auto waiting = std::exchange(s.waiting, {});
            for (const auto& [time, target] : waiting) {
                // Held from Qt, a close that does not go behind gets nothing, as Qt gives a close
                // for a window that a modal dialog blocks.
                Arrival* arrival = dialog ? Arrival::Of(dialog) : nullptr;
                if (!(ClosedBeforeMapped(time, true, mappedAt) && arrival && GoBehind(*arrival, target)))
                    BeforeSeen(target);
            }
            break;
        }
        return true;
    }

    // The keycodes of F4, the atoms of a window manager's close, as this display has them, and
    // the program's own for the map's stamp.
    void Learn(xcb_connection_t* c)
    {
        f4Codes_.clear();
        const xcb_setup_t* setup = xcb_get_setup(c);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        if (auto* reply = xcb_get_keyboard_mapping_reply(
                c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(count)), nullptr)) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
            const int per = reply->keysyms_per_keycode;
            constexpr xcb_keysym_t F4 = 0xFFC1;
            for (int k = 0; k < count; ++k)
                for (int j = 0; j < per; ++j)
                    if (syms[k * per + j] == F4) f4Codes_.insert(static_cast<uint8_t>(setup->min_keycode + k));
            std::free(reply);
        }
        wmProtocols_ = Atom(c, "WM_PROTOCOLS");
        wmDeleteWindow_ = Atom(c, "WM_DELETE_WINDOW");
        mapStamp_ = Atom(c, "_CALIVO_MAP_STAMP", false);
    }
    static xcb_atom_t Atom(xcb_connection_t* c, const char* name, bool onlyIfExists = true)
    {
        xcb_atom_t atom = XCB_NONE;
        if (auto* reply = xcb_intern_atom_reply(
                c, xcb_intern_atom(c, onlyIfExists, static_cast<uint16_t>(std::strlen(name)), name), nullptr)) {
            atom = reply->atom;
            std::free(reply);
        }
        return atom;
    }

    xcb_connection_t* connection_ = nullptr;
    std::vector<Showing> showings_;
    std::set<uint8_t> f4Codes_;
    xcb_atom_t wmProtocols_ = XCB_NONE;
    xcb_atom_t wmDeleteWindow_ = XCB_NONE;
    xcb_atom_t mapStamp_ = XCB_NONE;
};

// Holds the watch for as long as a dialog runs, on X only.
class CloseWatch {
public:
    explicit CloseWatch(QDialog& dialog)
    {
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection()) return;
        Filter().Hold(x11->connection(), dialog);
        held_ = true;
    }
    ~CloseWatch()
    {
        if (held_) Filter().Release();
    }
    CloseWatch(const CloseWatch&) = delete;
    CloseWatch& operator=(const CloseWatch&) = delete;

private:
    // Never destroyed: its destructor would reach for an event dispatcher that may be gone.
    static CloseBeforeArrival& Filter()
    {
        static auto* filter = new CloseBeforeArrival;
        return *filter;
    }
    bool held_ = false;
};
#else
class CloseWatch {
public:
    explicit CloseWatch(QDialog&) {}
};
#endif

} // namespace

End Run(QDialog& dialog, int& result, QWidget* owner, const std::function<bool()>& closing,
        const std::function<bool(QWidget* window)>& closeWindowBehind)
{
    // Building a dialog takes long enough (its fonts, icons and layout) for a key to come
    // meanwhile: its window is made ready first and what came before it is taken in last, so
    // that only the showing lies between that and the dialog taking the keyboard.
    dialog.ensurePolished();
    dialog.winId();
    TakeInWhatCameBefore();
    if (closing()) return End::NotShown;
    // A box without owner that opens right after another closed finds no window active yet.
    QWidget* behind = QApplication::activeWindow() ? QApplication::activeWindow() : owner ? owner->window() : nullptr;
    const Arrival arrival(dialog, behind, closing, closeWindowBehind);
    const CloseWatch watch(dialog);
    result = dialog.exec();
    return arrival.ClosedForBehind() ? End::ClosedForWindowBehind : End::Answered;
}

bool Filter(QWidget* widget, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Paint) {
        if (Arrival* a = Arrival::Of(widget->window())) a->Painted();
        return false;
    }
    if (type == Arrival::SeenEvent()) {
        if (Arrival* a = Arrival::Of(widget)) a->Seen();
        return true;
    }
    if (type == QEvent::Close && event->spontaneous()) {   // the window system's; an answered dialog closes itself
        Arrival* a = Arrival::Of(widget);
        if (!a || !a->Unseen() || !a->CloseBehind()) return false;
        event->ignore();
        return true;
    }
    return false;
}

bool TakeClose(QDialog* dialog)
{
    Arrival* a = Arrival::Of(dialog);
    return a && a->Unseen() && a->CloseBehind();
}

bool ClosedBeforeMapped(std::uint32_t closeTime, bool mapTimeKnown, std::uint32_t mapTime)
{
    // 0 is CurrentTime: the close says nothing of when it was given.
    if (closeTime == 0 || !mapTimeKnown) return false;
    // The milliseconds wrap every 49.7 days: the nearer way round from one time to the other
    // tells which came first. A close in the very millisecond of the map came before the box
    // could be drawn.
    return static_cast<std::int32_t>(mapTime - closeTime) >= 0;
}

} // namespace DialogArrival
