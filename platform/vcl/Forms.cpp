#include "platform/vcl/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include "platform/vcl/ApplicationTies.h"
#include "platform/vcl/ArrivingInput.h"
#include "platform/vcl/DialogArrival.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/FolderDialog.h"
#include "platform/vcl/KeyOrder.h"
#include "platform/vcl/Menus.h"

TApplication* Application = nullptr;

namespace {

void ActivateUnlessBlocked(QWidget* window);
bool KeyboardIsOrGoesTo(const QWidget* window);
QWidget* WindowInFront(const QWidget* leaving);

// The top-level window of a form: its close box goes through the form's close handling.
class FormWindow : public QWidget {
public:
    explicit FormWindow(TForm* form) : form_(form) {}
    void Detach() { form_ = nullptr; }
    TForm* Form() const { return form_; }

    // The window a modal form belongs to while it runs; none otherwise.
    void SetOwner(QWidget* owner) { owner_ = owner; }
    QWidget* Owner() const { return owner_; }
    // Tells the window system which window this one belongs to, before it is shown: it reads that
    // as it maps the window (on X, WM_TRANSIENT_FOR), and a window manager then keeps the dialog
    // above its owner and never leaves the owner blocked behind a dialog it has hidden.
    void TellOwner()
    {
        if (!owner_ && !windowHandle()) return;
        if (!windowHandle()) create();
        QWindow* ownerWindow = owner_ ? owner_->windowHandle() : nullptr;
        if (windowHandle()->transientParent() != ownerWindow) windowHandle()->setTransientParent(ownerWindow);
    }

protected:
    bool event(QEvent* e) override
    {
        // A form handed to another window (a plug-in's panel that its host embeds) keeps the control
        // that has its keyboard, as a window made another's child keeps its focus. Qt clears the
        // focus of a widget that joins another window, which would then give it to its first control.
        if (e->type() == QEvent::ParentAboutToChange) {
            QWidget* focus = focusWidget();
            keyboard_ = focus && isAncestorOf(focus) ? focus : nullptr;
            keyboardShown_ = window()->testAttribute(Qt::WA_KeyboardFocusChange);
        } else if (e->type() == QEvent::ParentChange) {
            if (keyboard_ && isAncestorOf(keyboard_) && !isWindow()) {
                keyboard_->setFocus(Qt::OtherFocusReason);
                // The control shows that it has the keyboard in the other window as it did in its
                // own (a button its dotted frame), before any Tab there: the cue goes with the form.
                // Qt clears a window's cue as it shows the window, so a window not shown yet gets it
                // as it shows the form.
                if (keyboardShown_) window()->setAttribute(Qt::WA_KeyboardFocusChange);
                cueOnShow_ = keyboardShown_ && !window()->isVisible();
            }
            keyboard_ = nullptr;
        } else if (e->type() == QEvent::Show && cueOnShow_ && !isWindow()) {
            cueOnShow_ = false;
            window()->setAttribute(Qt::WA_KeyboardFocusChange);
        } else if (e->type() == QEvent::Hide && isWindow() && KeyboardIsOrGoesTo(this)) {
            // A window hidden while it has the keyboard hands it to the window in front, as the
            // class library's does (a busy notice closed after a box gave it the keyboard back).
            // Without a window manager nobody else would: the keys would go to no window at all.
            if (QWidget* next = WindowInFront(this)) ActivateUnlessBlocked(next);
        }
        return QWidget::event(e);
    }

    // Tab and Shift+Tab from any control of the window arrive here (the controls pass them to their
    // parent), and follow the class library's order over the whole window, whose outermost form
    // may hold this one.
    bool focusNextPrevChild(bool next) override
    {
        if (form_ && MoveFocusByTab(OutermostControl(), next)) return true;
        return QWidget::focusNextPrevChild(next);
    }

    // Enter and Escape that no control used: the form's Default or Cancel button takes them.
    // Alt+F4 closes the window as its close box does.
    void keyPressEvent(QKeyEvent* e) override
    {
        const Qt::KeyboardModifiers modifiers = e->modifiers() & ~Qt::KeypadModifier;
        if (form_ && isWindow() && IsCloseKey(e)) {
            // Alt+F4 is the close box by keyboard. A window manager takes it before it gets here;
            // on a desktop without one the window answers it itself, as the class library's does.
            e->accept();
            if (!e->isAutoRepeat()) {
                TForm* f = form_;
                DispatchEvent([f] { f->CloseBoxPressed(); });
            }
            return;
        }
        if (form_ && modifiers == Qt::NoModifier) {
            const int key = e->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                // A held key clicks once: a repeated Enter must not start a command again.
                if (e->isAutoRepeat() ||
                    OfferDialogKey(form_, key == Qt::Key_Escape ? TDialogKey::Escape : TDialogKey::Enter)) {
                    e->accept();
                    return;
                }
            }
        }
        QWidget::keyPressEvent(e);
    }

    void closeEvent(QCloseEvent* e) override
    {
        if (!form_) { e->accept(); return; }
        // The form decides: it hides itself (or not) through its close handlers.
        e->ignore();
        TForm* f = form_;
        DispatchEvent([f] { f->CloseBoxPressed(); });
    }

private:
    TWinControl* OutermostControl() const
    {
        TWinControl* root = form_;
        while (root->Parent()) root = root->Parent();
        return root;
    }
    TForm* form_;
    QPointer<QWidget> owner_;
    QPointer<QWidget> keyboard_;
    bool keyboardShown_ = false;
    bool cueOnShow_ = false;
};

// Windows of disabled forms carry this property; their input goes nowhere.
constexpr const char* kInputRefused = "vclInputRefused";
// Windows busy with a command carry this one: their input goes nowhere but a close by keyboard.
constexpr const char* kInputRefusedButClose = "vclInputRefusedButClose";

// One filter of its kind on the application, among the layer's ties to it; a filter deleted with
// them leaves the application's list of filters by itself.
template <class Filter>
void InstallOnApplication()
{
    static QPointer<Filter> filter;
    if (!filter && QCoreApplication::instance()) {
        filter = new Filter(ApplicationTies());
        QCoreApplication::instance()->installEventFilter(filter);
    }
}

} // namespace

// A disabled form's window refuses the user's input, a busy one all but its close.
bool UserInputRefused(const QObject* receiver, const QEvent* event)
{
    if (!IsUserInput(event->type()) || !receiver->isWidgetType()) return false;
    bool inDropDown = false;
    for (auto* w = static_cast<const QWidget*>(receiver); w; w = w->parentWidget()) {
        if ((!inDropDown && w->property(kInputRefused).toBool()) ||
            (w->property(kInputRefusedButClose).toBool() && !IsCloseKey(event)))
            return true;
        if (!w->isWindow()) continue;
        // A list's drop-down is a window of its own: it stays usable under a disabled form,
        // yet a busy window's list must not take a choice that edits its page.
        if (w->windowType() != Qt::Popup) break;
        inDropDown = true;
    }
    return false;
}

namespace {

// Qt's disabled widgets refuse input and also paint themselves greyed, labels and pictures too.
// A disabled form of the class library only refuses input: the installer's copy page keeps its
// texts, progress bar and pictures as they are while the installation runs behind it. So a form
// is disabled by filtering the user's input to the controls of its window, up to the window's
// own border: a message box or a list's drop-down is a window of its own and stays usable.
class InputRefusal : public QObject {
public:
    using QObject::QObject;
    static void Install() { InstallOnApplication<InputRefusal>(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!UserInputRefused(watched, event)) return false;
        // An accepted override keeps a shortcut from acting for the refused key.
        if (event->type() == QEvent::ShortcutOverride) event->accept();
        return true;
    }
};

// While the program closes, or a modal form waits for its command to unwind before it closes,
// nobody is left to answer a box: it is answered as a user who cancels it would.
bool ModalInteractionsCancelled()
{
    return Application && (Application->Closing() || Application->Terminated() || Application->ModalFormClosing());
}

// What a user who cancels a message box answers.
int CancelledAnswer(int flags)
{
    switch (flags & 0xF) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDCANCEL;
    }
}

TForm* FormOfWindow(QWidget* window)
{
    auto* w = dynamic_cast<FormWindow*>(window);
    return w ? w->Form() : nullptr;
}

// Alt+F4 on a message box or a file or folder dialog, as on its close box: a window manager takes
// it before it gets here; without one the dialog answers it itself, as the program's forms do. A
// box closes as its Escape would, a dialog cancels; a dialog not yet seen gives it to the window
// behind (DialogArrival).
class DialogCloseKey : public QObject {
public:
    using QObject::QObject;
    static void Install() { InstallOnApplication<DialogCloseKey>(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (DialogArrival::Filter(widget, event)) return true;
        if (event->type() != QEvent::KeyPress || !IsCloseKey(event)) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        auto* dialog = qobject_cast<QDialog*>(widget->window());
        if (!dialog || !dialog->isVisible()) return false;
        if (!key->isAutoRepeat() && !DialogArrival::TakeClose(dialog)) dialog->close();
        return true;
    }
};

// Runs a dialog the seam has built (DialogArrival::Run) for the window `owner`: a close given
// before the dialog was seen goes to the form whose window the user saw.
DialogArrival::End RunDialog(QDialog& dialog, int& result, QWidget* owner)
{
    return DialogArrival::Run(dialog, result, owner, ModalInteractionsCancelled, [](QWidget* window) {
        TForm* form = FormOfWindow(window);
        if (form) DispatchEvent([form] { form->CloseBoxPressed(); });
        return form != nullptr;
    });
}

QMessageBox::StandardButtons ButtonsFor(int flags)
{
    switch (flags & 0xF) {
    case MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_ABORTRETRYIGNORE: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MB_YESNOCANCEL: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
    case MB_RETRYCANCEL: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
    }
}

int ResultFor(int button)
{
    switch (button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Ignore: return IDIGNORE;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDCANCEL;
    }
}

QWidget* MainWindowWidget()
{
    return Application && Application->MainForm() ? Application->MainForm()->Widget() : nullptr;
}

// The window a dialog (a box, a file or folder dialog, a modal form) belongs to: the named owner's
// window, else the modal window in front, else the main window; a box the program shows without
// an owner too, since the window behind waits for it all the same. A window manager keeps a
// dialog above the window it belongs to and shows and hides the two together. A dialog of a modal
// editor that belonged to the main window would lift the main window over the editor while it is
// open. Only a shown window is an owner: there is no window to keep a dialog above before the
// first is shown (the installer's language dialog).
QWidget* DialogParent(HWND owner, const QWidget* dialog = nullptr)
{
    auto shown = [dialog](QWidget* w) { return w && w != dialog && w->isVisible() ? w : nullptr; };
    if (owner && owner->Widget())
        if (QWidget* named = shown(owner->Widget()->window())) return named;
    if (QWidget* modal = shown(QApplication::activeModalWidget())) return modal;
    return shown(MainWindowWidget());
}

// The window that takes the keyboard from one going away: the modal window in front, else the main
// window, else another shown window of the program.
QWidget* WindowInFront(const QWidget* leaving)
{
    auto candidate = [leaving](QWidget* w) { return w && w != leaving && w->isVisible() ? w : nullptr; };
    if (QWidget* modal = candidate(QApplication::activeModalWidget())) return modal;
    if (QWidget* main = candidate(MainWindowWidget())) return main;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!candidate(w) || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) continue;
        return w;
    }
    return nullptr;
}

// The window the program last asked the window system to activate, until another of its windows
// is reported to have the keyboard. Between the ask and the report (a box closing hands the
// keyboard back; the report comes with the window system's next events) Qt counts no window as
// active, yet the keyboard is on its way to this one.
QPointer<QWidget> g_keyboardAskedFor;

bool KeyboardIsOrGoesTo(const QWidget* window)
{
    return QApplication::activeWindow() == window ||
           (window->windowHandle() && QGuiApplication::focusWindow() == window->windowHandle()) ||
           g_keyboardAskedFor == window;
}

// Makes a shown window the active one, unless a modal window other than it is up.
void ActivateUnlessBlocked(QWidget* window)
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!window->isVisible() || (modal && modal != window)) return;
    window->activateWindow();
    // Connected once for the layer's ties, which end the connection when they go.
    static QPointer<QObject> watching;
    if (!watching && ApplicationTies()) {
        watching = ApplicationTies();
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, watching, [](QWindow* now) {
            if (now && g_keyboardAskedFor && g_keyboardAskedFor->windowHandle() != now) g_keyboardAskedFor = nullptr;
        });
    }
    g_keyboardAskedFor = window;
    // The window system may count the window as the one with the keyboard already: a window
    // shown again, or the window behind a dialog whose list held the keyboard as it closed. It
    // reports no change then, and the widgets would be left without an active window (no control
    // shows the focus, Tab moves nothing): they are told directly.
    if (QGuiApplication::focusWindow() == window->windowHandle() && QApplication::activeWindow() != window) {
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(window);
        QT_WARNING_POP
    }
}

// Makes a modal window just shown the active one of the widgets at once. The window system gives
// it the keyboard a moment later, and a dialog that belongs to another window counts as active
// meanwhile already (QWindow::isActive holds for it while its owner has the keyboard): whatever
// waited for that would go on with the keys still in the window behind. As the class library's
// ShowModal, the form is the active window before its loop runs; the window system's word follows.
// So, as it closes, is the window it belonged to again.
void MakeActiveNow(QWidget* window)
{
    const QWidget* modal = QApplication::activeModalWidget();
    if (!window->isVisible() || (modal && modal != window) || QApplication::activeWindow() == window) return;
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(window);
    QT_WARNING_POP
}

// Where the keyboard goes back when a modal window closes: to the window that had it before, or
// to the window the modal one belonged to, as the class library activates a dialog's owner again.
// Without a window manager nobody else would: the keys would go to a window that Qt thinks is
// inactive, whose edits neither select nor show their cursor.
class KeyboardReturn {
public:
    explicit KeyboardReturn(QWidget* owner)
        : window_(QApplication::activeWindow() ? QApplication::activeWindow() : owner ? owner->window() : nullptr)
    {
    }
    ~KeyboardReturn()
    {
        if (window_) ActivateUnlessBlocked(window_);
    }
    KeyboardReturn(const KeyboardReturn&) = delete;
    KeyboardReturn& operator=(const KeyboardReturn&) = delete;

private:
    QPointer<QWidget> window_;
};

class QtModalSeam : public ModalSeam {
public:
    int MessageBox(const MessageBoxCall& call) override
    {
        // A box without owner gives the keyboard back too: when it opens right after another
        // closed, no window is active yet, and the one it belongs to is the window in front.
        QWidget* const owner = DialogParent(call.HasOwner ? call.Owner : nullptr);
        const KeyboardReturn back(owner);
        DialogCloseKey::Install();
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        switch (call.Flags & 0xF0) {
        case MB_ICONHAND: icon = QMessageBox::Critical; break;
        case MB_ICONQUESTION: icon = QMessageBox::Question; break;
        case MB_ICONEXCLAMATION: icon = QMessageBox::Warning; break;
        case MB_ICONASTERISK: icon = QMessageBox::Information; break;
        default: break;
        }
        QMessageBox box(icon, QString::fromStdString(call.Caption), QString::fromStdString(call.Text),
                        ButtonsFor(call.Flags), owner);
        int button = 0;
        return RunDialog(box, button, owner) == DialogArrival::End::Answered ? ResultFor(button) : CancelledAnswer(call.Flags);
    }

    bool FileDialog(const FileDialogCall& call, std::string& chosen) override
    {
        const KeyboardReturn back(DialogParent(nullptr));
        DialogCloseKey::Install();
        QFileDialog dlg(DialogParent(nullptr), QString::fromStdString(call.Title),
                        QString::fromStdString(call.InitialDir),
                        QString::fromStdString(VclFilterToQt(call.Filter)));
        dlg.setAcceptMode(call.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dlg.setFileMode(call.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        // As the class library's save dialog without its overwrite prompt: the program asks
        // itself, about the name it will really write.
        if (call.Save) dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
        if (!call.DefaultExt.empty()) dlg.setDefaultSuffix(QString::fromStdString(call.DefaultExt));
        if (!call.FileName.empty()) dlg.selectFile(QString::fromStdString(call.FileName));
        const QStringList filters = dlg.nameFilters();
        if (call.FilterIndex >= 1 && call.FilterIndex <= filters.size())
            dlg.selectNameFilter(filters.at(call.FilterIndex - 1));
        int result = QDialog::Rejected;
        if (RunDialog(dlg, result, DialogParent(nullptr)) != DialogArrival::End::Answered || result != QDialog::Accepted || dlg.selectedFiles().isEmpty())
            return false;
        chosen = dlg.selectedFiles().first().toStdString();
        return true;
    }

    TModalResult ShowModal(TForm* form) override
    {
        const KeyboardReturn back(Application && form == Application->MainForm() ? nullptr : MainWindowWidget());
        form->ModalBegin();
        QEventLoop loop;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (form->ModalFinished()) loop.quit();
        });
        poll.start();
        while (!form->ModalFinished()) {
            loop.exec();
            if (form->ModalFinished()) {
                TModalResult r = form->ModalEnd();
                if (r != mrNone) return r;   // a close handler that refuses restarts the wait
                form->ModalBegin();
            }
        }
        return form->ModalEnd();
    }

    bool BrowseFolder(const FolderBrowseCall& call, std::string& folder) override
    {
        const KeyboardReturn back(DialogParent(nullptr));
        DialogCloseKey::Install();
        if (!call.Roots.empty()) return RunFolderTreeDialog(DialogParent(nullptr), call, folder);
        QString dir = QFileDialog::getExistingDirectory(DialogParent(nullptr), QString::fromStdString(call.Title),
                                                        QString::fromStdString(call.Start));
        if (dir.isEmpty()) return false;
        folder = dir.toStdString();
        return true;
    }
};

// What a user who cancels every box and dialog would answer, without showing anything.
class CancellingSeam : public ModalSeam {
public:
    int MessageBox(const MessageBoxCall& call) override { return CancelledAnswer(call.Flags); }
    bool FileDialog(const FileDialogCall&, std::string&) override { return false; }
    TModalResult ShowModal(TForm*) override { return mrCancel; }
    bool BrowseFolder(const FolderBrowseCall&, std::string&) override { return false; }
};

ModalSeam* g_seam = nullptr;

} // namespace

ModalSeam& CurrentModalSeam()
{
    static QtModalSeam real;
    static CancellingSeam cancelling;
    if (ModalInteractionsCancelled()) return cancelling;
    ModalSeam& seam = g_seam ? *g_seam : real;
    // What the user did before the box was asked for is handled as before it existed: a close
    // of the window behind it then answers the box as cancelled, and nothing shows. Nothing else
    // of it acts (ArrivingInput.h); the take-in drops the rest itself.
    {
        const ArrivingInputDropped dropped;
        seam.Asked();
    }
    DialogArrival::TakeInWhatCameBefore();
    if (ModalInteractionsCancelled()) return cancelling;
    return seam;
}

void SetModalSeam(ModalSeam* seam) { g_seam = seam; }

int MessageBox(HWND owner, const std::string& text, const std::string& caption, int flags)
{
    MessageBoxCall call{text, caption, flags, owner != nullptr, owner};
    return CurrentModalSeam().MessageBox(call);
}

TForm::TForm(TComponent* owner)
    : TWinControl(owner, nullptr, new FormWindow(this)),
      Caption([this] { return widget_ ? widget_->windowTitle().toStdString() : std::string(); },
              [this](const std::string& v) { if (widget_) widget_->setWindowTitle(QString::fromStdString(v)); }),
      ModalResult([this] { return modalResult_; }, [this](const TModalResult& v) { modalResult_ = v; }),
      ClientWidth([this] { PlaceClientArea(); return client_->width(); },
                  [this](const int& v) { ApplyBounds(widget_->x(), widget_->y(), v, widget_->height()); }),
      ClientHeight([this] { PlaceClientArea(); return client_->height(); },
                   [this](const int& v) {
                       PlaceClientArea();
                       int menuH = widget_->height() - client_->height();
                       ApplyBounds(widget_->x(), widget_->y(), widget_->width(), v + (menuH > 0 ? menuH : 0));
                   }),
      FormStyle([this] { return formStyle_; },
                [this](const TFormStyle& v) {
                    formStyle_ = v;
                    Qt::WindowFlags flags = widget_->windowFlags();
                    flags.setFlag(Qt::WindowStaysOnTopHint, v == TFormStyle::fsStayOnTop);
                    if (!widget_->isVisible() || !widget_->windowHandle()) {
                        widget_->setWindowFlags(flags);
                        return;
                    }
                    // A shown window is told in place: Qt's own change of flags hides the window and
                    // shows it anew, which takes the keyboard from it. The class library's window
                    // keeps the keyboard, on the same control, across the change.
                    widget_->overrideWindowFlags(flags);
                    widget_->windowHandle()->setFlags(flags);
                })
{
    visible_ = false;
    KeepKeysInOrder();
    auto* layout = new QVBoxLayout(widget_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    client_ = new QWidget(widget_);
    layout->addWidget(client_, 1);
    widget_->hide();
    SetFont({"MS Sans Serif", -11});   // the class library's default, until the form names its own
}

TForm::~TForm()
{
    SetCloseRequested(false);
    if (widget_) static_cast<FormWindow*>(widget_)->Detach();
    DestroyComponents();
}

void TForm::PlaceClientArea() const
{
    // A hidden window's layout does not follow its resizes: the client area keeps the place it
    // had, and the menu's height would not be the difference. Placing it now makes it so.
    if (widget_->isVisible()) return;
    widget_->layout()->invalidate();
    widget_->layout()->activate();
}

void TForm::SetMenu(TMainMenu* menu)
{
    menu_ = menu;
    if (!menu) return;
    auto* layout = static_cast<QVBoxLayout*>(widget_->layout());
    layout->setMenuBar(menu->BuildMenuBar(widget_));
}

void TForm::Centre()
{
    if (Position == TPosition::poDesigned) return;
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect r = screen->availableGeometry();
    widget_->move(r.x() + (r.width() - widget_->width()) / 2, r.y() + (r.height() - widget_->height()) / 2);
}

bool TForm::FixedSize() const
{
    return BorderStyle == TFormBorderStyle::bsSingle || BorderStyle == TFormBorderStyle::bsDialog;
}

void TForm::ApplyBounds(int left, int top, int width, int height)
{
    if (!widget_->isWindow()) {
        TWinControl::ApplyBounds(left, top, width, height);
        return;
    }
    widget_->move(left, top);
    // A window of a fixed border keeps the size code gives it: the window manager is told that
    // it can neither grow nor shrink, which also takes away its maximise function.
    if (FixedSize()) widget_->setFixedSize(width, height);
    else widget_->resize(width, height);
}

void TForm::ApplyWindowFlags()
{
    // A dialog border is a dialog's window to the window manager, decorated as one.
    // So is a form shown modally for a window, whatever its border: a dialog of that window.
    auto* window = static_cast<FormWindow*>(widget_);
    const bool owned = modal_ && window->Owner();
    Qt::WindowFlags flags = BorderStyle == TFormBorderStyle::bsDialog || owned ? Qt::Dialog : Qt::Window;
    if (BorderStyle == TFormBorderStyle::bsNone) {
        flags |= Qt::FramelessWindowHint;
    } else {
        // Only the boxes the form names: a title bar without them has no close box either.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (BorderIcons & biSystemMenu) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            const bool sizeBoxes = BorderStyle != TFormBorderStyle::bsDialog;
            // Nor a minimise box on a form shown modally for a window: that window waits for it, and
            // a dialog put away would leave it blocked with nothing on screen to answer.
            if (sizeBoxes && !owned && (BorderIcons & biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
            if (sizeBoxes && (BorderIcons & biMaximize) && !FixedSize()) flags |= Qt::WindowMaximizeButtonHint;
        }
    }
    if (formStyle_ == TFormStyle::fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
    widget_->setWindowFlags(flags);
    if (FixedSize()) widget_->setFixedSize(widget_->size());
    window->TellOwner();
}

namespace {
QMargins FrameMargins(const QWidget* window)
{
    const QRect frame = window->frameGeometry(), client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

// The rectangle a top-level window's frame takes on the screen. A window manager reports a
// frame only after it has framed the window, so a window about to be shown for the first time
// borrows the frame of a window it has already framed.
QRect ExpectedFrame(const QWidget* window)
{
    QMargins margins = FrameMargins(window);
    if (margins.isNull() && !window->windowFlags().testFlag(Qt::FramelessWindowHint)) {
        for (const QWidget* other : QApplication::topLevelWidgets()) {
            if (other == window || !other->isVisible() || other->windowFlags().testFlag(Qt::FramelessWindowHint))
                continue;
            margins = FrameMargins(other);
            if (!margins.isNull()) break;
        }
        // Until the window is framed, its place is where its frame will be put.
        return QRect(window->pos(), window->size().grownBy(margins));
    }
    return window->frameGeometry();
}
} // namespace

void TForm::KeepOnScreen()
{
    // A designed place (or one centred on another window) can put part of the window, its close
    // box for one, off a smaller screen: the window moves onto the screen's available area and
    // keeps its size.
    QScreen* screen = QGuiApplication::screenAt(widget_->geometry().center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = ExpectedFrame(widget_);
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    if (x != frame.left() || y != frame.top()) widget_->move(x, y);
}

void TForm::ApplyEnabled(bool enabled)
{
    enabled_ = enabled;
    InputRefusal::Install();
    widget_->setProperty(kInputRefused, !enabled);
}

void TForm::RefuseUserInput(bool refuse)
{
    InputRefusal::Install();
    widget_->setProperty(kInputRefusedButClose, refuse);
}

void TForm::VisibleChanged(bool visible)
{
    if (visible) Fire(OnShow, this);
}

void TForm::Show()
{
    if (visible_) {
        widget_->raise();
        widget_->activateWindow();
        return;
    }
    const bool window = widget_->isWindow();
    if (window) {
        ApplyWindowFlags();
        Centre();
        KeepOnScreen();
        // The keyboard's place is decided before OnShow runs: a command started there may disable
        // the first tab stop and handle events while the window activates, and the window system
        // would then put the keyboard on whatever comes next. Held by its window while disabled,
        // the first tab stop gets it back when the command ends.
        if (!widget_->focusWidget()) FocusFirstControl();
    }
    Visible = true;   // shows the window and runs OnShow
    // Once shown, the window's frame is known (where the window system reports it at once).
    if (window && visible_) KeepOnScreen();
    if (window && visible_) {
        // As the class library's Show: the form shown is the active window, the keyboard on its
        // first tab stop unless code put it elsewhere.
        if (!widget_->focusWidget()) FocusFirstControl();
        // The control that has the keyboard shows it from the start (a button its focus frame), as
        // after a Tab: a form that opens with the keyboard on its OK tells the user what Enter does.
        widget_->setAttribute(Qt::WA_KeyboardFocusChange);
        ActivateUnlessBlocked(widget_);
    }
}

void TForm::FocusFirstControl()
{
    // As the class library's form: the keyboard starts on the first tab stop, an edit's text
    // selected so that typing replaces it.
    const std::vector<TWinControl*> stops = TabStops(this);
    if (!stops.empty()) GiveKeyboardAsByTab(stops.front());
}

TCloseAction TForm::RunCloseHandlers()
{
    TCloseAction action = TCloseAction::caHide;
    if (OnClose) DispatchEvent([&] { OnClose(this, action); });
    return action;
}

namespace {
// Modal forms whose close waits for their command to unwind (TForm::CloseRequested).
int g_closeRequests = 0;
} // namespace

void TForm::SetCloseRequested(bool requested)
{
    if (requested == closeRequested_) return;
    closeRequested_ = requested;
    g_closeRequests += requested ? 1 : -1;
}

bool TApplication::ModalFormClosing() const { return g_closeRequests > 0; }

void TForm::Close()
{
    if (modal_) {
        // A modal form closes through its modal result; ModalEnd runs the close handlers. Until
        // then a command of the form may still be unwinding from a request that was out.
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        SetCloseRequested(true);
        return;
    }
    if (!visible_) return;
    TCloseAction action = RunCloseHandlers();
    if (action == TCloseAction::caNone) return;
    visible_ = false;
    widget_->hide();
    if (Application && Application->MainForm() == this) Application->Terminate();
}

void TForm::CloseBoxPressed()
{
    if (!(BorderIcons & biSystemMenu) && modal_) return;   // no close box: the buttons decide
    if (!enabled_) return;                                 // a disabled window is not closed by the user
    Close();
}

TModalResult TForm::ShowModal()
{
    if (modal_) return mrNone;
    return CurrentModalSeam().ShowModal(this);
}

void TForm::ModalBegin()
{
    modal_ = true;
    modalResult_ = mrNone;
    SetCloseRequested(false);
    widget_->setWindowModality(Qt::ApplicationModal);
    if (visible_) return;
    // As the class library's modal form: it belongs to the window that opened it.
    auto* window = static_cast<FormWindow*>(widget_);
    if (widget_->isWindow()) window->SetOwner(DialogParent(nullptr, widget_));
    Show();
    if (window->Owner()) MakeActiveNow(widget_);
}

TModalResult TForm::ModalEnd()
{
    // The form's own close handlers may ask the user, as at any close.
    SetCloseRequested(false);
    if (modalResult_ == mrNone) modalResult_ = mrCancel;   // hidden without a result
    TCloseAction action = RunCloseHandlers();
    if (action == TCloseAction::caNone) {
        modalResult_ = mrNone;
        return mrNone;
    }
    TModalResult r = modalResult_;
    modal_ = false;
    visible_ = false;
    widget_->hide();
    widget_->setWindowModality(Qt::NonModal);
    auto* window = static_cast<FormWindow*>(widget_);
    QWidget* owner = window->Owner();
    window->SetOwner(nullptr);
    if (owner && !QApplication::activeWindow()) MakeActiveNow(owner);
    return r;
}

void TForm::Update()
{
    if (!visible_ || !widget_->isWindow()) return;
    ActivateUnlessBlocked(widget_);
    // The window system shows a new window a moment after it was asked to (on X, its expose
    // event), and Qt paints it only then. Waiting is bounded: a window that the desktop keeps
    // hidden (another workspace) is painted when it is shown.
    if (QWindow* handle = widget_->windowHandle()) {
        QElapsedTimer waited;
        waited.start();
        while (!handle->isExposed() && waited.elapsed() < 1000 && Application && !Application->Terminated())
            Application->WaitForEvents(10);
    }
    QCoreApplication::processEvents();   // layouts and the pending paint
    widget_->repaint();
    // What was painted reaches the screen before the caller blocks.
    QGuiApplication::sync();
}

TApplication::TApplication()
    : Title([this] { return title_; },
            [this](const std::string& v) {
                title_ = v;
                QCoreApplication::setApplicationName(QString::fromStdString(v));
            })
{
}

void TApplication::Run()
{
    if (!mainForm_) return;
    mainForm_->Show();
    if (!terminated_) QApplication::exec();
}

void TApplication::Terminate()
{
    terminated_ = true;
    QCoreApplication::quit();
}

void TApplication::Restore()
{
    // Every window of the program, modal boxes included: a window manager that minimises a window
    // takes its transient boxes with it. Taking the minimised state off maps the window again,
    // which is how a client asks the window manager to de-iconify it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::WaitForEvents(int ms)
{
    if (ms <= 0) {
        ProcessMessages();
        return;
    }
    if (terminated_) {
        // Once the application has been told to quit no event loop runs any more (each returns at
        // once), and a wait of the code still unwinding would spin a core: it sleeps instead.
        QThread::msleep(static_cast<unsigned long>(ms));
        return;
    }
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, int flags)
{
    MessageBoxCall call{text, caption, flags, true};
    return CurrentModalSeam().MessageBox(call);
}

void TApplication::ShowException(const std::exception& e)
{
    if (dynamic_cast<const EAbort*>(&e)) return;
    std::string text = e.what();
    if (!text.empty() && text.back() != '.') text += '.';
    MessageBoxCall call{text, title_, MB_OK | MB_ICONSTOP, true};
    CurrentModalSeam().MessageBox(call);
}

void TApplication::DestroyForms()
{
    while (!forms_.empty()) {
        TForm* f = forms_.back();
        forms_.pop_back();
        delete f;
    }
    mainForm_ = nullptr;
    terminated_ = false;
    closing_ = false;
}

namespace {
// Exceptions must never unwind through Qt; this is the last line behind DispatchEvent.
class GuardedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        bool handled = false;
        DispatchEvent([&] {
            KeyReported(event);
            handled = QApplication::notify(receiver, event);
        });
        return handled;
    }
};
} // namespace

void InitWidgetToolkit(int& argc, char** argv)
{
    if (!QCoreApplication::instance()) new GuardedApplication(argc, argv);
    if (!Application) Application = new TApplication();
}

bool WidgetToolkitReady()
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}
