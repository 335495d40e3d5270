#include "platform/vcl/DialogArrival.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

namespace DialogArrival {

void TakeInWhatCameBefore()
{
    // A key pressed as a command's last request returned, or while its box is being built, is
    // still with the window system (on X, in the connection); left there, it would be handled in
    // the box's loop, which drops it for the window the box blocks. A round trip with the display
    // brings in everything the display sent until now, and it is handled here. Without a display
    // (offscreen, as the tests run) nothing waits outside the program.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) return;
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
    bool CloseBehind()
    {
        if (!dialog_ || !closeWindowBehind_(behind_)) return false;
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
    bool seenPosted_ = false;
    bool seen_ = false;
    bool closedForBehind_ = false;
};

} // namespace

End Run(QDialog& dialog, int& result, const std::function<bool()>& closing,
        const std::function<bool(QWidget* window)>& closeWindowBehind)
{
    // Building a dialog takes long enough (its fonts, icons and layout) for a key to come
    // meanwhile: its window is made ready first and what came before it is taken in last, so
    // that only the showing lies between that and the dialog taking the keyboard.
    dialog.ensurePolished();
    dialog.winId();
    TakeInWhatCameBefore();
    if (closing()) return End::NotShown;
    QWidget* parent = dialog.parentWidget();
    QWidget* behind = QApplication::activeWindow() ? QApplication::activeWindow() : parent ? parent->window() : nullptr;
    const Arrival arrival(dialog, behind, closing, closeWindowBehind);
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

} // namespace DialogArrival
