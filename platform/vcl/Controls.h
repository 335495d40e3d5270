#pragma once
// The base of the widget layer: components with owners and names, controls with geometry,
// visibility and enabled state, and the event dispatch that keeps exceptions out of Qt.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/vcl/Property.h"
#include "platform/win/Handles.h"

class QWidget;

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

// The class library's exception family: what a handler throws is shown in the exception box.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};
class EFOpenError : public Exception {
public:
    using Exception::Exception;
};
// The silent exception: it ends the handler that raised it, and nothing is shown.
class EAbort : public Exception {
public:
    using Exception::Exception;
};
[[noreturn]] void Abort();

// Runs an event handler. Any exception it throws is shown in the exception box (EAbort silently
// dropped) and swallowed, so no exception ever crosses into Qt and the program goes on.
void DispatchEvent(const std::function<void()>& handler);
// How many event handlers the running code is inside. Code called directly by a handler runs at
// that handler's depth; a handler let in by a nested wait (a pumped event loop, a modal box) runs
// deeper than the code that waits.
int DispatchDepth();
inline void Fire(const TNotifyEvent& event, TObject* sender)
{
    if (event) DispatchEvent([&] { event(sender); });
}

// Binds a member function of a form to an event: OnClick = Bind(this, &TForm1::ReadClick).
template <class Form, class... Args>
auto Bind(Form* form, void (Form::*method)(TObject*, Args...))
{
    return [form, method](TObject* sender, Args... args) { (form->*method)(sender, args...); };
}

using TColor = uint32_t;   // 0x00BBGGRR as the class library stores it: blue in the high byte
constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clNavy = 0x800000,
                 clBlue = 0xFF0000, clRed = 0x0000FF, clYellow = 0x00FFFF, clWhite = 0xFFFFFF,
                 clBtnFace = 0xF0F0F0, cl3DLight = 0xE3E3E3,
                 clInactiveBorder = 0xFCF7F4,   // RGB 244, 247, 252: a faint blue
                 clBackground = 0xA56E3A,       // RGB 58, 110, 165
                 clDefault = 0xFFFFFFFF;

struct TFontSpec {
    std::string Name;      // empty: the toolkit default
    int Height = 0;        // class library convention: negative = character height in pixels
    TColor Color = clDefault;
    bool Bold = false;
};

class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int i) const { return components_.at(static_cast<size_t>(i)); }
    TComponent* FindComponent(const std::string& name) const;

    Property<std::string> Name;
    int Tag = 0;

protected:
    // Frees the owned components, newest first; controls call it before their own window goes.
    void DestroyComponents();
    std::string name_;

private:
    void Remove(TComponent* c);
    TComponent* owner_;
    std::vector<TComponent*> components_;
};

class TWinControl;

// A visible control. Geometry is in pixels relative to the parent's client area.
class TControl : public TComponent {
public:
    TControl(TComponent* owner, TWinControl* parent, QWidget* widget);
    ~TControl() override;

    Property<int> Left, Top, Width, Height;
    Property<bool> Visible, Enabled;
    Property<std::string> Hint;

    TWinControl* Parent() const { return parent_; }
    QWidget* Widget() const { return widget_; }
    void SetBounds(int left, int top, int width, int height);
    void Show() { Visible = true; }
    void Hide() { Visible = false; }
    void BringToFront();
    void SetFont(const TFontSpec& font);
    // The control's own face: the background of a label or panel, the text area of a grid, memo
    // or edit. The controls it holds keep their own colours.
    virtual void SetColor(TColor color);

protected:
    virtual void VisibleChanged(bool) {}
    // Where code's geometry and enabled state arrive (Width, Height, SetBounds, Enabled). Controls
    // whose size follows their own rules (combo boxes, forms of a fixed border) or whose disabled
    // state looks different override them.
    virtual void ApplyBounds(int left, int top, int width, int height);
    virtual void ApplyEnabled(bool enabled);
    virtual bool EnabledState() const;
    // Makes `parent` the control's parent in the control tree (the tab order follows that tree)
    // without moving its window; SetParentWindow moves both.
    void LinkParent(TWinControl* parent);
    QWidget* widget_;
    TWinControl* parent_;
    bool visible_ = true;

private:
    friend class TWinControl;
};

// The keys a form hands to its controls when the control with the keyboard does not use them:
// Enter for the Default button, Escape for the Cancel button.
enum class TDialogKey { Enter, Escape };

// A control that can hold other controls (and whose handle can be re-parented).
class TWinControl : public TControl {
public:
    TWinControl(TComponent* owner, TWinControl* parent, QWidget* widget);
    ~TWinControl() override;
    // The controls this one holds, in their tab order: the order in which they were created or
    // given this parent, as the class library keeps it.
    const std::vector<TControl*>& Controls() const { return controls_; }
    // Whether Tab stops here now: shown, enabled and a control that takes the keyboard by Tab.
    virtual bool TabStopNow() const;
    // Whether the control could take the keyboard now: shown and enabled.
    bool CanFocusNow() const;
    // A dialog key that reached this control's form unused: true when the control acted on it.
    virtual bool DialogKey(TDialogKey) { return false; }
    // Where child controls are placed; the widget itself unless a form has a separate client area.
    virtual QWidget* ClientWidget() const { return widget_; }
    HWND Handle() { return this; }
    // Whether the control has the keyboard of its window (the window need not be active).
    bool Focused() const;
    // Focused, or disabled with the keyboard, which its window holds to give back to it.
    bool HoldsKeyboard() const;
    void SetFocus();
    int ClientWidth() const;
    int ClientHeight() const;
    // Re-parents this control's window into another control's client area (null: no parent).
    void SetParentWindow(TWinControl* parent);

protected:
    void ApplyEnabled(bool enabled) override;

private:
    friend class TControl;
    std::vector<TControl*> controls_;
};

// The class library's keyboard over the control tree of a window. `root` is the outermost
// control of the tree (a form, or a form another program's window holds).
// The controls that Tab visits, container by container in tab order, as Tab visits them.
std::vector<TWinControl*> TabStops(TWinControl* root);
// Moves the keyboard to the next (previous) tab stop after the control that has it; false when
// there is none to move to.
bool MoveFocusByTab(TWinControl* root, bool next);
// Gives `control` the keyboard of its window as Tab would: an edit's text selected, so that
// typing replaces it.
void GiveKeyboardAsByTab(TWinControl* control);
// Where the keyboard of its window is inside `container`: the positions in Controls() from
// `container` down to the control that has it; empty when it is elsewhere. A window whose
// controls are built anew the same way (a panel that another component makes at each showing)
// gives the keyboard back to the same place with PutKeyboardAt.
std::vector<int> KeyboardPlace(const TWinControl* container);
// Gives the keyboard, as Tab would, to the control at `place` inside `container` when it is there
// and can take it; false otherwise.
bool PutKeyboardAt(TWinControl* container, const std::vector<int>& place);
// Offers a dialog key to every control of the tree; true when one acted on it.
bool OfferDialogKey(TWinControl* root, TDialogKey key);
// The control whose window is `widget` or holds it most closely; null when none does.
TControl* ControlOfWidget(const QWidget* widget);

// Window-handle operations used where a window is handed between components.
void SetParent(HWND child, HWND newParent);
void ShowWindow(HWND window, bool show);
void SetWindowPos(HWND window, int x, int y, int width, int height);
