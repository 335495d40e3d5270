#include "platform/vcl/ExtCtrls.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
QColor ToColor(TColor c) { return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)); }

class PaintWidget : public QWidget {
public:
    explicit PaintWidget(TPaintBox* box) : box_(box) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!box_->OnPaint) return;
        QPainter painter(this);
        TCanvas canvas(&painter);
        DispatchEvent([&] { box_->OnPaint(box_, canvas); });
    }

private:
    TPaintBox* box_;
};
} // namespace

// ---- TRadioButton ----
TRadioButton::TRadioButton(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, new QRadioButton()),
      Caption([this] { return widget_ ? static_cast<QRadioButton*>(widget_)->text().toStdString() : std::string(); },
              [this](const std::string& v) { if (widget_) static_cast<QRadioButton*>(widget_)->setText(Q(v)); }),
      Checked([this] { return checked_; },
              [this](const bool& v) {
                  bool was = checked_;
                  checked_ = v;
                  if (widget_) {
                      auto* b = static_cast<QRadioButton*>(widget_);
                      // Qt's own exclusivity would uncheck siblings behind our back; we do it here.
                      b->setAutoExclusive(false);
                      b->setChecked(v);
                  }
                  if (v && parent_ && Owner()) {
                      // The other buttons of the same parent.
                      for (int i = 0; i < Owner()->ComponentCount(); ++i) {
                          auto* other = dynamic_cast<TRadioButton*>(Owner()->Components(i));
                          if (other && other != this && other->Parent() == parent_ && other->checked_) other->Checked = false;
                      }
                  }
                  if (v && !was) Fire(OnClick, this);
              })
{
    auto* b = static_cast<QRadioButton*>(widget_);
    b->setAutoExclusive(false);
    QObject::connect(b, &QRadioButton::clicked, b, [this](bool) { Click(); });
}

void TRadioButton::Click()
{
    if (!checked_) Checked = true;
    else if (widget_) static_cast<QRadioButton*>(widget_)->setChecked(true);
}

void SetLabelWordWrap(TLabel* label, bool wrap)
{
    if (label && label->Widget()) static_cast<QLabel*>(label->Widget())->setWordWrap(wrap);
}

void SetPanelFlat(TPanel* panel)
{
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
}

// ---- TListBox ----
TListBox::TListBox(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, new QListWidget()),
      Items([this] {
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
    if (!painter_ || right <= left || bottom <= top) return;
    painter_->fillRect(left, top, right - left, bottom - top, ToColor(color));
}

TPaintBox::TPaintBox(TComponent* owner, TWinControl* parent) : TControl(owner, parent, new PaintWidget(this)) {}

void TPaintBox::Repaint()
{
    if (widget_) widget_->repaint();
}
