/*
 * Implements radio buttons, memos, list boxes and paint boxes on Qt widgets. PaintWidget hands
 * each Qt paint event to the paint box's OnPaint with a TCanvas that wraps a painter living only
 * for that event. RadioWidget turns plain arrow keys into TRadioButton::MoveCheck. A radio
 * button's own checked_ flag is the state that counts: the Checked setter copies it to the widget,
 * unchecks the checked siblings of the same parent among the owner's components, and runs OnClick
 * when the button becomes checked. Group, TabStopNow and MoveCheck all work from the parent's
 * focusable radio buttons, in the parent's control order.
 */
#include "platform/vcl/ExtCtrls.h"

#include <algorithm>

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
// TColor keeps red in its lowest byte, then green, then blue; for example 0x00FF8040 gives red
// 0x40, green 0x80 and blue 0xFF.
QColor ToColor(TColor c) { return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)); }

class PaintWidget : public QWidget {
public:
    explicit PaintWidget(TPaintBox* box) : box_(box) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Without a handler no painter is opened, so the box draws nothing of its own.
        if (!box_->OnPaint) return;
        QPainter painter(this);
        // The canvas lives on the stack for this event only, which is why it is valid during
        // OnPaint alone.
        TCanvas canvas(&painter);
        DispatchEvent([&] { box_->OnPaint(box_, canvas); });
    }

private:
    TPaintBox* box_;
};

// The arrow keys move the check within the group, as the class library's radio buttons do; Qt's
// would move only the focus.
class RadioWidget : public QRadioButton {
public:
    explicit RadioWidget(TRadioButton* button) : button_(button) {}

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        const int key = e->key();
        const bool arrow = key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
        // The keypad modifier is masked off so that the keypad's arrows count too; arrows with
        // Shift, Ctrl or Alt go on to Qt's own handling.
        if (button_ && arrow && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            TRadioButton* b = button_;
            // The lambda captures the button pointer and the key by value, so it does not depend
            // on the event object.
            DispatchEvent([b, key] { b->MoveCheck(key == Qt::Key_Down || key == Qt::Key_Right); });
            e->accept();
            return;
        }
        QRadioButton::keyPressEvent(e);
    }

private:
    TRadioButton* button_;
};
} // namespace

// ---- TRadioButton ----
TRadioButton::TRadioButton(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, new RadioWidget(this)),
      Caption([this] { return widget_ ? static_cast<QRadioButton*>(widget_)->text().toStdString() : std::string(); },
              [this](const std::string& v) { if (widget_) static_cast<QRadioButton*>(widget_)->setText(Q(v)); }),
      Checked([this] { return checked_; },
              [this](const bool& v) {
                  // The previous state is kept so that OnClick runs only on a change from
                  // unchecked to checked.
                  bool was = checked_;
                  checked_ = v;
                  if (widget_) {
                      auto* b = static_cast<QRadioButton*>(widget_);
                      // Qt's own exclusivity would refuse to uncheck the checked button (code may
                      // leave a group with none checked); the siblings are unchecked below.
                      b->setAutoExclusive(false);
                      b->setChecked(v);
                      // Exclusive at rest: assistive technology knows a radio button by it.
                      b->setAutoExclusive(true);
                  }
                  // Siblings are searched among the owner's components and matched on the same
                  // parent; setting their Checked to false runs their setter with false, which
                  // neither searches again nor fires OnClick.
                  if (v && parent_ && Owner()) {
                      // The other buttons of the same parent.
                      for (int i = 0; i < Owner()->ComponentCount(); ++i) {
                          auto* other = dynamic_cast<TRadioButton*>(Owner()->Components(i));
                          if (other && other != this && other->Parent() == parent_ && other->checked_) other->Checked = false;
                      }
                  }
                  // OnClick runs after the siblings are unchecked, so the handler sees at most
                  // this one button checked among them.
                  if (v && !was) Fire(OnClick, this);
              })
{
    auto* b = static_cast<QRadioButton*>(widget_);
    // A user's click on the Qt button goes through Click, and so through the Checked setter with
    // its sibling handling and OnClick.
    QObject::connect(b, &QRadioButton::clicked, b, [this](bool) { Click(); });
}

void TRadioButton::Click()
{
    // An already checked button only has its widget shown checked again; OnClick does not run.
    if (!checked_) Checked = true;
    else if (widget_) static_cast<QRadioButton*>(widget_)->setChecked(true);
}

std::vector<TRadioButton*> TRadioButton::Group() const
{
    std::vector<TRadioButton*> group;
    // A button without a parent belongs to no group.
    if (!parent_) return group;
    for (TControl* c : parent_->Controls()) {
        auto* b = dynamic_cast<TRadioButton*>(c);
        // Only buttons for which CanFocusNow holds join, so those that cannot take focus are
        // skipped by Tab and by the arrow keys.
        if (b && b->CanFocusNow()) group.push_back(b);
    }
    return group;
}

// Qt takes Tab focus from the unchecked buttons of an exclusive group by itself, so the group
// decides here, from the checks alone.
bool TRadioButton::TabStopNow() const
{
    // Example with buttons A, B and C: with B checked only B is a Tab stop; with none checked only
    // A, the first, is.
    if (!CanFocusNow()) return false;
    if (checked_) return true;
    const std::vector<TRadioButton*> group = Group();
    for (const TRadioButton* b : group)
        if (b->checked_) return false;
    return !group.empty() && group.front() == this;
}

bool TRadioButton::MoveCheck(bool next)
{
    const std::vector<TRadioButton*> group = Group();
    const auto it = std::find(group.begin(), group.end(), this);
    // Nothing moves unless this button is in its group and the group has at least one other.
    if (it == group.end() || group.size() < 2) return false;
    const auto n = static_cast<std::ptrdiff_t>(group.size());
    const std::ptrdiff_t at = it - group.begin();
    // Adding n - 1 instead of subtracting 1 keeps the sum non-negative before the modulo; with n =
    // 3, the next from index 2 is 0 and the previous from 0 is 2.
    TRadioButton* target = group[static_cast<size_t>((at + (next ? 1 : n - 1)) % n)];
    target->SetFocus();
    // Click checks the target, unchecks the others and runs OnClick if the target was unchecked.
    target->Click();
    return true;
}

void SetLabelWordWrap(TLabel* label, bool wrap)
{
    if (label && label->Widget()) static_cast<QLabel*>(label->Widget())->setWordWrap(wrap);
}

void SetPanelFlat(TPanel* panel)
{
    // A panel whose widget is not a QFrame is left as it is.
    if (auto* frame = panel ? dynamic_cast<QFrame*>(panel->Widget()) : nullptr) frame->setFrameShape(QFrame::NoFrame);
}

// ---- TMemo ----
TMemo::TMemo(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, new QPlainTextEdit()),
      Lines([this] { if (widget_) static_cast<QPlainTextEdit*>(widget_)->setPlainText(Q(Lines.Text())); }),
      ReadOnly([this] { return widget_ && static_cast<QPlainTextEdit*>(widget_)->isReadOnly(); },
               [this](const bool& v) { if (widget_) static_cast<QPlainTextEdit*>(widget_)->setReadOnly(v); })
{
    static_cast<QPlainTextEdit*>(widget_)->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without WantTabs, Tab leaves the memo for the next control.
    static_cast<QPlainTextEdit*>(widget_)->setTabChangesFocus(true);
}

// ---- TListBox ----
TListBox::TListBox(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, new QListWidget()),
      Items([this] {
          // A change to Items rebuilds the whole list, and clearing it drops the current selection
          // too.
          if (!widget_) return;
          auto* l = static_cast<QListWidget*>(widget_);
          l->clear();
          for (const std::string& s : Items.Items()) l->addItem(Q(s));
      })
{
}

// ---- TCanvas / TPaintBox ----
void TCanvas::FillRect(int left, int top, int right, int bottom, TColor color)
{
    // A canvas without a painter, or a rectangle of zero or negative width or height such as (10,
    // 10, 10, 20), draws nothing.
    if (!painter_ || right <= left || bottom <= top) return;
    // Right and bottom are exclusive: (2, 3, 7, 9) fills a 5 by 6 pixel block starting at (2, 3).
    painter_->fillRect(left, top, right - left, bottom - top, ToColor(color));
}

TPaintBox::TPaintBox(TComponent* owner, TWinControl* parent) : TControl(owner, parent, new PaintWidget(this)) {}

void TPaintBox::Repaint()
{
    // QWidget::repaint paints at once, instead of scheduling an update as update() would.
    if (widget_) widget_->repaint();
}
