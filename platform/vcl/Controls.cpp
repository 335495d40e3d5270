#include "platform/vcl/Controls.h"

#include <algorithm>

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include "platform/vcl/Fonts.h"
#include "platform/vcl/Forms.h"

namespace {
int g_dispatchDepth = 0;
} // namespace

void Abort() { throw EAbort("Operation aborted"); }

int DispatchDepth() { return g_dispatchDepth; }

void DispatchEvent(const std::function<void()>& handler)
{
    struct Depth {
        Depth() { ++g_dispatchDepth; }
        ~Depth() { --g_dispatchDepth; }
    } depth;
    try {
        handler();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        if (Application) Application->ShowException(e);
    } catch (...) {
        if (Application) Application->ShowException(Exception("Unknown exception"));
    }
}

TComponent::TComponent(TComponent* owner)
    : Name([this] { return name_; }, [this](const std::string& v) { name_ = v; }), owner_(owner)
{
    if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent()
{
    DestroyComponents();
    if (owner_) owner_->Remove(this);
}

TComponent* TComponent::FindComponent(const std::string& name) const
{
    for (TComponent* c : components_)
        if (c->name_ == name) return c;
    return nullptr;
}

void TComponent::DestroyComponents()
{
    while (!components_.empty()) {
        TComponent* c = components_.back();
        components_.pop_back();
        c->owner_ = nullptr;
        delete c;
    }
}

void TComponent::Remove(TComponent* c)
{
    components_.erase(std::remove(components_.begin(), components_.end(), c), components_.end());
}

namespace {
QColor ToQColor(TColor c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Each control's window names its control, so the keyboard's handlers find the control that a
// focused widget belongs to.
constexpr const char* kControlProperty = "vclControl";
} // namespace

TControl::TControl(TComponent* owner, TWinControl* parent, QWidget* widget)
    : TComponent(owner),
      Left([this] { return widget_ ? widget_->x() : 0; },
           [this](const int& v) { if (widget_) widget_->move(v, widget_->y()); }),
      Top([this] { return widget_ ? widget_->y() : 0; },
          [this](const int& v) { if (widget_) widget_->move(widget_->x(), v); }),
      Width([this] { return widget_ ? widget_->width() : 0; },
            [this](const int& v) { if (widget_) ApplyBounds(widget_->x(), widget_->y(), v, widget_->height()); }),
      Height([this] { return widget_ ? widget_->height() : 0; },
             [this](const int& v) { if (widget_) ApplyBounds(widget_->x(), widget_->y(), widget_->width(), v); }),
      Visible([this] { return visible_; },
              [this](const bool& v) {
                  visible_ = v;
                  if (widget_) {
                      widget_->setVisible(v);
                      if (v && parent_) widget_->raise();
                  }
                  VisibleChanged(v);
              }),
      Enabled([this] { return EnabledState(); },
              [this](const bool& v) { if (widget_) ApplyEnabled(v); }),
      Hint([this] { return widget_ ? widget_->toolTip().toStdString() : std::string(); },
           [this](const std::string& v) {
               if (widget_) {
                   widget_->setToolTip(QString::fromStdString(v));
                   if (widget_->accessibleName().isEmpty())
                       widget_->setAccessibleName(QString::fromStdString(v));
               }
           }),
      widget_(widget), parent_(nullptr)
{
    LinkParent(parent);
    if (widget_) {
        widget_->setProperty(kControlProperty, QVariant::fromValue(reinterpret_cast<quintptr>(this)));
        // A widget can go with its Qt parent before its control; forget it then.
        QObject::connect(widget_, &QObject::destroyed, [this] { widget_ = nullptr; });
        if (parent_) {
            widget_->setParent(parent_->ClientWidget());
            widget_->show();
        }
    }
}

TControl::~TControl()
{
    LinkParent(nullptr);
    DestroyComponents();
    if (widget_) {
        QWidget* w = widget_;
        widget_ = nullptr;
        delete w;
    }
}

void TControl::LinkParent(TWinControl* parent)
{
    if (parent == parent_) return;
    if (parent_) {
        auto& siblings = parent_->controls_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    parent_ = parent;
    if (parent_) parent_->controls_.push_back(this);
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    if (widget_) ApplyBounds(left, top, width, height);
}

void TControl::ApplyBounds(int left, int top, int width, int height) { widget_->setGeometry(left, top, width, height); }

void TControl::ApplyEnabled(bool enabled) { widget_->setEnabled(enabled); }

bool TControl::EnabledState() const { return widget_ ? widget_->isEnabled() : false; }

void TControl::BringToFront()
{
    if (widget_) widget_->raise();
}

void TControl::SetFont(const TFontSpec& spec)
{
    if (!widget_) return;
    ApplyDesignedFont(widget_, spec);
    if (spec.Color != clDefault) {
        QPalette p = widget_->palette();
        p.setColor(QPalette::WindowText, ToQColor(spec.Color));
        p.setColor(QPalette::Text, ToQColor(spec.Color));
        widget_->setPalette(p);
    }
}

void TControl::SetColor(TColor color)
{
    if (!widget_) return;
    QPalette p = widget_->palette();
    p.setColor(QPalette::Window, ToQColor(color));
    // Qt paints the text area of item views, text boxes and edits in the Base role; a panel's
    // Base stays as it is, since the edits it holds take their Base from it.
    if (qobject_cast<QAbstractScrollArea*>(widget_) || qobject_cast<QLineEdit*>(widget_))
        p.setColor(QPalette::Base, ToQColor(color));
    widget_->setPalette(p);
    widget_->setAutoFillBackground(true);
}

TWinControl::TWinControl(TComponent* owner, TWinControl* parent, QWidget* widget)
    : TControl(owner, parent, widget)
{
}

TWinControl::~TWinControl()
{
    // The controls it holds may outlive it (another component owns them): they keep no link to it.
    for (TControl* c : controls_) c->parent_ = nullptr;
    controls_.clear();
    if (widget_) widget_->setProperty(kControlProperty, QVariant());
}

bool TWinControl::CanFocusNow() const
{
    return widget_ && widget_->isVisibleTo(widget_->window()) && widget_->isEnabled();
}

bool TWinControl::TabStopNow() const
{
    return CanFocusNow() && (widget_->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

namespace {
// The window keeps the control whose keyboard it holds while that control is disabled.
constexpr const char* kKeyboardHeld = "vclKeyboardHeld";
} // namespace

bool TWinControl::Focused() const
{
    if (!widget_) return false;
    const QWidget* focus = widget_->window()->focusWidget();
    return focus && (focus == widget_ || widget_->isAncestorOf(focus));
}

bool TWinControl::HoldsKeyboard() const
{
    if (Focused()) return true;
    if (!widget_) return false;
    const auto held = widget_->window()->property(kKeyboardHeld).value<QPointer<QWidget>>();
    return held && (held == widget_ || widget_->isAncestorOf(held));
}

void TWinControl::SetFocus()
{
    if (widget_) widget_->setFocus(Qt::OtherFocusReason);
}

void TWinControl::ApplyEnabled(bool enabled)
{
    QWidget* window = widget_->window();
    if (!enabled && Focused()) {
        // A control that loses its enabled state with the keyboard leaves the keyboard with its
        // window, as the class library's form keeps its active control: typed keys act on no
        // control meanwhile (Qt would hand them to the next control, where a grid would move its
        // selection), and a window activated again (after a box the command showed) has its
        // keyboard already placed instead of handing it to its first control.
        window->setProperty(kKeyboardHeld, QVariant::fromValue(QPointer<QWidget>(window->focusWidget())));
        window->setFocus(Qt::OtherFocusReason);
    }
    widget_->setEnabled(enabled);
    if (enabled) {
        // Enabled again, the control gets the keyboard back, unless the user has put it on
        // another control meanwhile.
        const auto held = window->property(kKeyboardHeld).value<QPointer<QWidget>>();
        if (!held || !(held == widget_ || widget_->isAncestorOf(held)) || !held->isEnabled()) return;
        window->setProperty(kKeyboardHeld, QVariant());
        QWidget* focus = window->focusWidget();
        if ((!focus || focus == window) && held->isVisibleTo(window)) held->setFocus(Qt::OtherFocusReason);
    }
}

int TWinControl::ClientWidth() const { return ClientWidget() ? ClientWidget()->width() : 0; }
int TWinControl::ClientHeight() const { return ClientWidget() ? ClientWidget()->height() : 0; }

void TWinControl::SetParentWindow(TWinControl* parent)
{
    if (!widget_) return;
    const bool wasVisible = visible_;
    LinkParent(parent);
    widget_->setParent(parent ? parent->ClientWidget() : nullptr);
    // Re-parenting hides a widget; keep the control's own view of its visibility.
    if (wasVisible && parent) widget_->show();
    else if (!parent) { visible_ = false; widget_->hide(); }
}

// ---- The class library's keyboard over the control tree ----
TControl* ControlOfWidget(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant v = w->property(kControlProperty);
        if (v.isValid()) return reinterpret_cast<TControl*>(v.value<quintptr>());
    }
    return nullptr;
}

namespace {
bool ShownIn(const TWinControl* c, const QWidget* window)
{
    const QWidget* w = c->Widget();
    return w && (w == window || w->isVisibleTo(window));
}

// Every shown control of the tree below `container`, container by container in tab order.
void CollectShown(const TWinControl* container, const QWidget* window, std::vector<TWinControl*>& out)
{
    for (TControl* c : container->Controls()) {
        auto* w = dynamic_cast<TWinControl*>(c);
        if (!w || !ShownIn(w, window)) continue;   // a hidden container hides what it holds
        out.push_back(w);
        CollectShown(w, window, out);
    }
}

std::vector<TWinControl*> ShownControls(TWinControl* root)
{
    std::vector<TWinControl*> all;
    if (root && root->Widget()) CollectShown(root, root->Widget()->window(), all);
    return all;
}

// Where a form that another program's window holds gives the keyboard on at its ends: the next
// (previous) widget of that window outside the form that takes it by Tab.
bool HandToHost(QWidget* form, bool next)
{
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    for (QWidget* w = next ? form->nextInFocusChain() : form->previousInFocusChain(); w && w != form;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (form->isAncestorOf(w) || w->isWindow()) continue;
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
            w->setFocus(reason);
            return true;
        }
    }
    return false;
}
} // namespace

std::vector<TWinControl*> TabStops(TWinControl* root)
{
    std::vector<TWinControl*> stops;
    for (TWinControl* c : ShownControls(root))
        if (c->TabStopNow()) stops.push_back(c);
    return stops;
}

bool MoveFocusByTab(TWinControl* root, bool next)
{
    if (!root || !root->Widget()) return false;
    const std::vector<TWinControl*> all = ShownControls(root);
    // The place of the control that has the keyboard, whether or not Tab stops there.
    int at = -1;
    const QWidget* focus = root->Widget()->window()->focusWidget();
    for (TControl* c = ControlOfWidget(focus); c && at < 0; c = c->Parent()) {
        auto it = std::find(all.begin(), all.end(), c);
        if (it != all.end()) at = static_cast<int>(it - all.begin());
    }
    const int n = static_cast<int>(all.size());
    if (at < 0) at = next ? -1 : n;
    bool hostAsked = root->Widget()->isWindow();
    for (int step = 1; step <= n; ++step) {
        int i = next ? at + step : at - step;
        if ((i < 0 || i >= n) && !hostAsked) {
            hostAsked = true;
            if (HandToHost(root->Widget(), next)) return true;
        }
        i = (i + n) % n;
        if (all[static_cast<size_t>(i)]->TabStopNow()) {
            all[static_cast<size_t>(i)]->Widget()->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

void GiveKeyboardAsByTab(TWinControl* control)
{
    QWidget* w = control ? control->Widget() : nullptr;
    if (!w) return;
    w->setFocus(Qt::TabFocusReason);
    // The window may take the keyboard only later, and then not by Tab: the text is selected here.
    QWidget* field = w->focusProxy() ? w->focusProxy() : w;
    if (auto* box = qobject_cast<QComboBox*>(field)) field = box->lineEdit();
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->selectAll();
}

std::vector<int> KeyboardPlace(const TWinControl* container)
{
    std::vector<int> place;
    if (!container || !container->Focused()) return place;
    const TControl* focused = ControlOfWidget(container->Widget()->window()->focusWidget());
    for (const TControl* c = focused; c && c != container; c = c->Parent()) {
        const TWinControl* parent = c->Parent();
        if (!parent) return {};
        const auto& siblings = parent->Controls();
        const auto it = std::find(siblings.begin(), siblings.end(), c);
        if (it == siblings.end()) return {};
        place.insert(place.begin(), static_cast<int>(it - siblings.begin()));
    }
    return place;
}

bool PutKeyboardAt(TWinControl* container, const std::vector<int>& place)
{
    if (!container || place.empty()) return false;
    TControl* c = container;
    for (int i : place) {
        auto* holder = dynamic_cast<TWinControl*>(c);
        if (!holder || i < 0 || i >= static_cast<int>(holder->Controls().size())) return false;
        c = holder->Controls()[static_cast<size_t>(i)];
    }
    auto* target = dynamic_cast<TWinControl*>(c);
    if (!target || !target->CanFocusNow()) return false;
    GiveKeyboardAsByTab(target);
    return true;
}

bool OfferDialogKey(TWinControl* root, TDialogKey key)
{
    for (TWinControl* c : ShownControls(root))
        if (c->Widget()->isEnabled() && c->DialogKey(key)) return true;
    return false;
}

void SetParent(HWND child, HWND newParent)
{
    if (child) child->SetParentWindow(newParent);
}

void ShowWindow(HWND window, bool show)
{
    if (window) window->Visible = show;
}

void SetWindowPos(HWND window, int x, int y, int width, int height)
{
    if (window) window->SetBounds(x, y, width, height);
}
