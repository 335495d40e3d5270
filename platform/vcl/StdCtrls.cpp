#include "platform/vcl/StdCtrls.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include "platform/vcl/ArrivingInput.h"
#include "platform/vcl/SharedStyle.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Qt's inline completion gives what it last completed to Enter and F4 (Alt+F4 too) while the
// field's text is selected to its end. A text code puts into the field is what it completes from
// next, as an item Qt makes current is; else such a key would bring back a typed text that the
// program has since replaced (a choice it refused) as the user's change.
void CompleteFrom(QComboBox* c)
{
    if (QCompleter* completer = c->completer()) completer->setCompletionPrefix(c->currentText());
}

// A text put into a combo box's field whole (by code or by picking an item) is shown from its
// start: a narrow overlay list must show an option's number ("0  NONE"), not the end of its word.
// A field that has the keyboard then has that text selected, as after a choice, so the next key
// replaces it: a choice that the program refused and put back is typed over, not typed into.
// Typing is left alone, so the field follows the cursor there, and so is a field whose text code
// puts back as it was: a list whose change handler reads the controller again and selects the
// item the user has just typed keeps the cursor where the typing goes on ("1", then "12").
class FieldPlace {
public:
    explicit FieldPlace(QComboBox* c)
        : box_(c), text_(c->currentText()), cursor_(c->lineEdit() ? c->lineEdit()->cursorPosition() : 0),
          selectionStart_(c->lineEdit() ? c->lineEdit()->selectionStart() : -1),
          selectionLength_(c->lineEdit() ? c->lineEdit()->selectedText().size() : 0)
    {
    }
    // After code has put a text into the field; `keyboard`: the box has the keyboard, or its
    // window holds it for the box while a command has it disabled.
    void TextPut(bool keyboard) const
    {
        QLineEdit* edit = box_->lineEdit();
        if (!edit) return;
        CompleteFrom(box_);
        if (box_->currentText() != text_) {
            const int length = static_cast<int>(edit->text().size());
            if (keyboard) edit->setSelection(length, -length);
            else edit->setCursorPosition(0);
        } else if (selectionStart_ >= 0 && selectionLength_ > 0) {
            // The cursor stays at the end of the selection where the user made it.
            if (cursor_ == selectionStart_) edit->setSelection(selectionStart_ + selectionLength_, -selectionLength_);
            else edit->setSelection(selectionStart_, selectionLength_);
        } else {
            edit->setCursorPosition(cursor_);
        }
    }

private:
    QComboBox* box_;
    QString text_;
    int cursor_;
    int selectionStart_;
    qsizetype selectionLength_;
};

// After a choice the field's whole text is selected, so that typing replaces the choice, with the
// cursor at its start, so that the text shows from its start.
void SelectChosenText(QComboBox* c)
{
    if (QLineEdit* edit = c->lineEdit()) {
        const int length = static_cast<int>(edit->text().size());
        edit->setSelection(length, -length);
    }
}

// A push button that has the keyboard answers Enter as it answers Space: the class library makes
// the focused button the one Enter clicks.
class ButtonWidget : public QPushButton {
protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        const Qt::KeyboardModifiers modifiers = e->modifiers() & ~Qt::KeypadModifier;
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
            e->accept();
            if (!e->isAutoRepeat()) click();   // a held key clicks once
            return;
        }
        QPushButton::keyPressEvent(e);
    }

    // The class library's button that has the keyboard draws a dotted rectangle inside its edge,
    // in the text colour, so the focus shows on any form colour (the style's own highlight is
    // lost on the link settings window's blue).
    void paintEvent(QPaintEvent* e) override
    {
        QPushButton::paintEvent(e);
        if (!hasFocus() || !window()->testAttribute(Qt::WA_KeyboardFocusChange)) return;
        QPainter painter(this);
        QPen pen(palette().color(QPalette::ButtonText));
        pen.setStyle(Qt::DotLine);
        painter.setPen(pen);
        painter.drawRect(rect().adjusted(kFocusInset, kFocusInset, -kFocusInset - 1, -kFocusInset - 1));
    }

private:
    static constexpr int kFocusInset = 3;
};

// The class library's lists drop down below their box, as wide as the box, with DropDownCount
// lines. Qt's menu-like popup (Fusion's, for a list without a text field) opens over the box
// instead, with every item and as wide as the longest one; its plain drop-down keeps to the box.
class ComboStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The text field of an editable combo box. One event of the user's (a key, an input method's
// text, a middle-button paste, a drop) can change its text more than once: the typed character,
// then the completion of the item it begins; and a handler run from the first change may put
// another text in the field while the line edit has yet to report the typed one as changed.
// The box hears of the event's start and end, so it reports the event once, when it is done.
class FieldEdit : public QLineEdit {
public:
    std::function<void()> InputBegins, InputEnds;

protected:
    bool event(QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::InputMethod:
        case QEvent::MouseButtonRelease:
        case QEvent::Drop: break;
        default: return QLineEdit::event(e);
        }
        if (InputBegins) InputBegins();
        const QPointer<FieldEdit> self(this);
        const bool handled = QLineEdit::event(e);
        if (self && InputEnds) InputEnds();
        return handled;
    }
};

bool IsAltUp(const QKeyEvent& key)
{
    return key.key() == Qt::Key_Up && (key.modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier;
}

// A combo box whose control follows its font: the widget tells its control when the font changes
// and when its opened drop-down has closed.
// Alt+Up opens and closes the drop-down as Alt+Down and F4 do, as in the class library's lists;
// Qt would take it as a step to the previous item, a choice the user never looked at, or, in the
// opened drop-down, ignore it.
class ComboWidget : public QComboBox {
public:
    std::function<void()> FontChanged;
    std::function<void()> DropDownClosed;

    ComboWidget()
    {
        // The drop-down is a window of its own: however it closes (a key, a click outside it or on
        // the arrow, its window losing the screen), it is hidden.
        view()->window()->installEventFilter(this);
        view()->installEventFilter(this);
    }

protected:
    void changeEvent(QEvent* e) override
    {
        QComboBox::changeEvent(e);
        if (e->type() == QEvent::FontChange && FontChanged) FontChanged();
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        if (IsAltUp(*e)) {
            e->accept();
            showPopup();
            return;
        }
        if (IsCloseKey(e)) {
            // Alt+F4 is the window's close. Qt's list without a text field keeps every key it has
            // no use for, so the window would never hear of it; one with a text field passes it on.
            e->ignore();
            return;
        }
        QComboBox::keyPressEvent(e);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == view()->window() && e->type() == QEvent::Hide && DropDownClosed) DropDownClosed();
        if (watched == view() && (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress) &&
            IsAltUp(*static_cast<QKeyEvent*>(e))) {
            // The opened list offers each key to the shortcuts before it is pressed; the drop-down
            // closes at the offer, as it does for Alt+Down, and the press that follows is spent.
            e->accept();
            if (e->type() == QEvent::ShortcutOverride) hidePopup();
            return true;
        }
        return QComboBox::eventFilter(watched, e);
    }
};

// The class library's height of a combo box: its face's line height and 8 pixels of frame and
// margin (21 in the 8-point faces, 24 in a 15-pixel one). Both styles keep it whatever height code
// gives them, so every character of their items stays legible (a list over a 15-pixel grid row
// reaches below the row) and lists side by side are as high as each other.
constexpr int kComboFrameHeight = 8;
} // namespace

// ---- TStrings ----
int TStrings::Add(const std::string& s)
{
    items_.push_back(s);
    if (changed_) changed_();
    return Count() - 1;
}

void TStrings::Clear()
{
    items_.clear();
    if (changed_) changed_();
}

void TStrings::Delete(int index)
{
    if (index < 0 || index >= Count()) throw Exception("List index out of bounds (" + std::to_string(index) + ")");
    items_.erase(items_.begin() + index);
    if (changed_) changed_();
}

int TStrings::IndexOf(const std::string& s) const
{
    auto it = std::find(items_.begin(), items_.end(), s);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TStrings::SetString(int i, const std::string& s)
{
    if (i < 0 || i >= Count()) throw Exception("List index out of bounds (" + std::to_string(i) + ")");
    items_[static_cast<size_t>(i)] = s;
    if (changed_) changed_();
}

std::string TStrings::Text() const
{
    std::string out;
    for (const auto& s : items_) out += s + "\n";
    return out;
}

void TStrings::SetText(const std::string& text)
{
    items_.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        items_.push_back(line);
        start = end + 1;
    }
    if (changed_) changed_();
}

// ---- TLabel ----
TLabel::TLabel(TComponent* owner, TWinControl* parent)
    : TControl(owner, parent, new QLabel()),
      Caption([this] { return widget_ ? static_cast<QLabel*>(widget_)->text().toStdString() : std::string(); },
              [this](const std::string& v) {
                  if (!widget_) return;
                  auto* l = static_cast<QLabel*>(widget_);
                  l->setText(Q(v));
                  l->setAccessibleName(Q(v));
                  if (AutoSize) l->adjustSize();
              })
{
}

void TLabel::SetAlignment(Alignment a)
{
    auto* l = static_cast<QLabel*>(widget_);
    l->setAlignment(a == Alignment::Center ? Qt::AlignCenter
                    : a == Alignment::Right ? (Qt::AlignRight | Qt::AlignVCenter)
                                            : (Qt::AlignLeft | Qt::AlignVCenter));
}

// ---- TButton ----
TButton::TButton(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, new ButtonWidget()),
      Caption([this] { return widget_ ? static_cast<QPushButton*>(widget_)->text().toStdString() : std::string(); },
              [this](const std::string& v) { if (widget_) static_cast<QPushButton*>(widget_)->setText(Q(v)); })
{
    QObject::connect(static_cast<QPushButton*>(widget_), &QPushButton::clicked, [this] { Click(); });
}

void TButton::Click()
{
    if (!Enabled || !Visible) return;
    if (ModalResult != mrNone) {
        // The button's form takes the modal result, which ends its modal run.
        for (TWinControl* p = Parent(); p; p = p->Parent())
            if (auto* f = dynamic_cast<TForm*>(p)) { f->ModalResult = ModalResult; break; }
    }
    Fire(OnClick, this);
}

bool TButton::DialogKey(TDialogKey key)
{
    if (!((key == TDialogKey::Enter && Default) || (key == TDialogKey::Escape && Cancel))) return false;
    if (!Enabled || !Visible) return false;
    Click();
    return true;
}

// ---- TEdit ----
TEdit::TEdit(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, new QLineEdit()),
      Text([this] { return widget_ ? static_cast<QLineEdit*>(widget_)->text().toStdString() : std::string(); },
           [this](const std::string& v) { if (widget_) static_cast<QLineEdit*>(widget_)->setText(Q(v)); }),
      MaxLength([this] { return widget_ ? static_cast<QLineEdit*>(widget_)->maxLength() : 0; },
                [this](const int& v) { if (widget_) static_cast<QLineEdit*>(widget_)->setMaxLength(v > 0 ? v : 32767); })
{
    QObject::connect(static_cast<QLineEdit*>(widget_), &QLineEdit::textEdited, [this] { Fire(OnChange, this); });
}

TMaskEdit::TMaskEdit(TComponent* owner, TWinControl* parent) : TEdit(owner, parent) {}

void TMaskEdit::SetEditMask(const std::string& mask)
{
    // Only the character part before the first ';' matters; each '9' or '0' is one digit place.
    std::string chars = mask.substr(0, mask.find(';'));
    int places = 0, required = 0;
    for (char c : chars) {
        if (c == '9' || c == '0') ++places;
        if (c == '0') ++required;
    }
    auto* e = static_cast<QLineEdit*>(widget_);
    // Leading blanks are what an unfilled mask leaves before the digits.
    QString pattern = QString("^ *[0-9]{%1,%2}$").arg(required).arg(places);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
    e->setMaxLength(places);
}

// ---- TComboBox ----
TComboBox::TComboBox(TComponent* owner, TWinControl* parent, Style style)
    : TWinControl(owner, parent, new ComboWidget()),
      Items([this] { SyncItems(); }),
      ItemIndex([this] { return widget_ ? IndexOfText() : -1; },
                [this](const int& v) {
                    if (!widget_) return;
                    syncing_ = true;
                    auto* c = static_cast<QComboBox*>(widget_);
                    const FieldPlace place(c);
                    c->setCurrentIndex(v >= 0 && v < Items.Count() ? v : -1);
                    place.TextPut(HoldsKeyboard());
                    knownText_ = c->currentText().toStdString();
                    syncing_ = false;
                }),
      Text([this] { return widget_ ? static_cast<QComboBox*>(widget_)->currentText().toStdString() : std::string(); },
           [this](const std::string& v) {
               if (!widget_) return;
               auto* c = static_cast<QComboBox*>(widget_);
               syncing_ = true;
               const FieldPlace place(c);
               if (c->isEditable()) c->setEditText(Q(v));
               else c->setCurrentIndex(c->findText(Q(v)));
               MatchIndexToText();
               place.TextPut(HoldsKeyboard());
               knownText_ = c->currentText().toStdString();
               syncing_ = false;
           }),
      DropDownCount([this] { return widget_ ? static_cast<QComboBox*>(widget_)->maxVisibleItems() : 8; },
                    [this](const int& v) { if (widget_) static_cast<QComboBox*>(widget_)->setMaxVisibleItems(v); })
{
    auto* c = static_cast<ComboWidget*>(widget_);
    c->setStyle(SharedStyle<ComboStyle>());
    c->setEditable(style == Style::DropDown);
    if (c->isEditable()) {
        auto* field = new FieldEdit();
        field->setPalette(c->palette());
        field->InputBegins = [this] {
            if (input_++ == 0) typed_ = false;
        };
        field->InputEnds = [this] {
            if (--input_ > 0 || !typed_) return;
            typed_ = false;
            ReportTyping();
        };
        c->setLineEdit(field);   // in place of the one Qt made, with its inline completion
    }
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMaxVisibleItems(8);   // the class library's DropDownCount
    // A drop-down list as narrow as its box cuts a long item at the right, as the class library's
    // does; Qt would take letters out of its middle ("0 ...NE" for "0  NONE") or scroll sideways.
    c->view()->setTextElideMode(Qt::ElideNone);
    c->view()->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    c->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);   // the lines past DropDownCount
    c->FontChanged = [this] { ApplyBounds(widget_->x(), widget_->y(), widget_->width(), widget_->height()); };
    // A drop-down closed without a choice (Escape, F4, Alt+Down, Alt+Up, a click elsewhere) leaves
    // the text as it was, selected as after a choice, so the next key replaces it: a digit typed
    // into an old text where the caret stood would make an item the user never chose ("2" into
    // "0  RAMP" as "20  RAMP"). A choice, which closes the drop-down first, selects its own text.
    c->DropDownClosed = [this] {
        if (HoldsKeyboard()) SelectChosenText(static_cast<QComboBox*>(widget_));
    };
    ApplyBounds(c->x(), c->y(), c->width(), c->height());
    // activated/textEdited come from the user only; code changes never reach OnChange.
    QObject::connect(c, &QComboBox::activated, [this](int) {
        if (syncing_) return;
        knownText_ = static_cast<QComboBox*>(widget_)->currentText().toStdString();
        SelectChosenText(static_cast<QComboBox*>(widget_));
        FireChoice();
    });
    if (QLineEdit* edit = c->lineEdit()) {
        QObject::connect(edit, &QLineEdit::textEdited, [this] { if (!syncing_) TextChangedByUser(); });
        // The completion that fills in the rest of a typed item is the user's typing too, though
        // the line edit reports it as a plain text change. A change that only shows the item Qt
        // has just made current belongs to a choice whose `activated` follows.
        QObject::connect(edit, &QLineEdit::textChanged, [this](const QString& text) {
            if (syncing_ || text.toStdString() == knownText_) return;
            auto* box = static_cast<QComboBox*>(widget_);
            if (box->currentIndex() >= 0 && box->itemText(box->currentIndex()) == text) return;
            TextChangedByUser();
        });
    }
}

TComboBox::~TComboBox()
{
    // The widget goes with the base class, after this part of the control: what it reports from
    // then on (its drop-down hidden as it goes) finds no control to tell.
    if (auto* c = static_cast<ComboWidget*>(widget_)) {
        c->FontChanged = nullptr;
        c->DropDownClosed = nullptr;
    }
}

void TComboBox::ApplyBounds(int left, int top, int width, int)
{
    auto* c = static_cast<QComboBox*>(widget_);
    c->setGeometry(left, top, width, c->fontMetrics().height() + kComboFrameHeight);
}

int TComboBox::IndexOfText() const
{
    auto* c = static_cast<QComboBox*>(widget_);
    if (!c->isEditable()) return c->currentIndex();
    // The text the user sees decides: an edited text that names no item selects none.
    const std::string text = c->currentText().toStdString();
    const int current = c->currentIndex();
    if (current >= 0 && current < Items.Count() && Items[current] == text) return current;
    return Items.IndexOf(text);
}

void TComboBox::MatchIndexToText()
{
    // Qt's own current item must follow the text: when the text names another item than the
    // current one, Qt makes that item current as the text field loses the focus and reports it
    // as a choice, so a mere click into the field would read as the user's change. Making the
    // named item current keeps the text, its cursor and its selection as they are.
    auto* c = static_cast<QComboBox*>(widget_);
    const int index = Items.IndexOf(c->currentText().toStdString());
    if (!c->isEditable() || index < 0 || index == c->currentIndex()) return;
    const bool was = syncing_;
    syncing_ = true;
    c->setCurrentIndex(index);
    syncing_ = was;
}

void TComboBox::TextChangedByUser()
{
    MatchIndexToText();
    if (input_ > 0) {
        typed_ = true;   // reported once the user's event is done
        return;
    }
    ReportTyping();
}

void TComboBox::ReportTyping()
{
    // An event whose changes end in the text the box already had (a typed letter that the
    // completion turns back into the chosen item) changes nothing.
    const std::string text = static_cast<QComboBox*>(widget_)->currentText().toStdString();
    if (text == knownText_) return;
    knownText_ = text;
    Fire(OnChange, this);
}

void TComboBox::SyncItems()
{
    if (!widget_) return;
    auto* c = static_cast<QComboBox*>(widget_);
    syncing_ = true;
    QString text = c->currentText();
    // The field keeps its text and the place in it: a list refilled while the user types in it
    // (a change handler that reads the controller again) must not move the typing elsewhere.
    const int cursor = c->lineEdit() ? c->lineEdit()->cursorPosition() : 0;
    c->clear();
    for (const auto& s : Items.Items()) c->addItem(Q(s));
    c->setCurrentIndex(-1);
    if (c->isEditable()) c->setEditText(text);
    MatchIndexToText();
    CompleteFrom(c);
    if (c->lineEdit()) c->lineEdit()->setCursorPosition(cursor);
    knownText_ = text.toStdString();
    syncing_ = false;
}

void TComboBox::UserSelect(int index)
{
    if (!widget_ || index < 0 || index >= Items.Count()) return;
    auto* c = static_cast<QComboBox*>(widget_);
    syncing_ = true;
    c->setCurrentIndex(index);
    SelectChosenText(c);
    knownText_ = c->currentText().toStdString();
    syncing_ = false;
    FireChoice();
}

void TComboBox::FireChoice()
{
    const QPointer<QComboBox> box(static_cast<QComboBox*>(widget_));
    Fire(OnChange, this);
    // Whatever the handler's command did to the field meanwhile (it may have greyed the list,
    // which takes the selection with the keyboard, and put its text back as it was, or on
    // another item, or left it), a list that has the keyboard again has its whole text selected,
    // so the next key is a new choice, as after the choice itself. Typing is not a choice: a
    // typed item goes on with the typing.
    if (box && HoldsKeyboard()) SelectChosenText(box);
}

// ---- TPanel ----
namespace {
class PanelFrame : public QFrame {
public:
    PanelFrame()
    {
        setFrameShape(QFrame::Panel);
        setFrameShadow(QFrame::Raised);
        label_ = new QLabel(this);
        label_->setAlignment(Qt::AlignCenter);
    }
    QLabel* label_;

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QFrame::resizeEvent(e);
        label_->setGeometry(rect());
        label_->lower();
    }
};
} // namespace

TPanel::TPanel(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, new PanelFrame()),
      Caption([this] { return widget_ ? static_cast<PanelFrame*>(widget_)->label_->text().toStdString() : std::string(); },
              [this](const std::string& v) { if (widget_) static_cast<PanelFrame*>(widget_)->label_->setText(Q(v)); })
{
}

// ---- TGroupBox ----
namespace {
// The windows are laid out for a group box whose etched frame runs through the middle of its
// caption, with the caption a little in from the left edge, and whose children are placed from
// its top-left corner: a child at the usual top of 16 then sits below the caption. Qt's styles
// put the frame below the caption instead, across those children, so the box draws itself. It
// stays a QGroupBox, which gives assistive technology its caption.
class GroupFrame : public QGroupBox {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        const int captionHeight = metrics.height();
        const QRect frame = rect().adjusted(0, captionHeight / 2 - 1, 0, 0);
        QRect caption;
        if (!title().isEmpty())
            caption = QRect(kCaptionLeft, 0, metrics.horizontalAdvance(title()), captionHeight);
        painter.save();
        if (!caption.isNull())
            painter.setClipRegion(QRegion(rect()) - caption.adjusted(-kCaptionGap, 0, kCaptionGap, 0));
        qDrawShadeRect(&painter, frame, palette(), true, 1, 0);
        painter.restore();
        if (!caption.isNull())
            style()->drawItemText(&painter, caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic,
                                  palette(), isEnabled(), title(), QPalette::WindowText);
    }

private:
    static constexpr int kCaptionLeft = 8;
    static constexpr int kCaptionGap = 2;
};
} // namespace

TGroupBox::TGroupBox(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, new GroupFrame()),
      Caption([this] { return widget_ ? static_cast<QGroupBox*>(widget_)->title().toStdString() : std::string(); },
              [this](const std::string& v) { if (widget_) static_cast<QGroupBox*>(widget_)->setTitle(Q(v)); })
{
}

// ---- TUpDown ----
namespace {
class UpDownWidget : public QWidget {
public:
    UpDownWidget()
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        up = new QToolButton(this);
        down = new QToolButton(this);
        up->setArrowType(Qt::UpArrow);
        down->setArrowType(Qt::DownArrow);
        up->setAccessibleName("Up");
        down->setAccessibleName("Down");
        // The class library's up-down arrows take no part in the tab order and never take the
        // keyboard: a Space meant for the next button must not step the address.
        up->setFocusPolicy(Qt::NoFocus);
        down->setFocusPolicy(Qt::NoFocus);
        up->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        down->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        layout->addWidget(up);
        layout->addWidget(down);
    }
    QToolButton* up;
    QToolButton* down;
};
} // namespace

TUpDown::TUpDown(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, new UpDownWidget()),
      Position([this] { return position_; },
               [this](const int& v) { position_ = std::clamp(v, std::min(Min, Max), std::max(Min, Max)); })
{
    auto* w = static_cast<UpDownWidget*>(widget_);
    QObject::connect(w->up, &QToolButton::clicked, [this] { Click(TUDBtnType::btNext); });
    QObject::connect(w->down, &QToolButton::clicked, [this] { Click(TUDBtnType::btPrev); });
}

void TUpDown::Click(TUDBtnType button)
{
    if (!Enabled) return;
    int next = position_ + (button == TUDBtnType::btNext ? 1 : -1);
    if (next > Max) next = Wrap ? Min : Max;
    if (next < Min) next = Wrap ? Max : Min;
    position_ = next;
    if (OnClick) DispatchEvent([&] { OnClick(this, button); });
}

// ---- TProgressBar ----
TProgressBar::TProgressBar(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, new QProgressBar()),
      Position([this] { return widget_ ? static_cast<QProgressBar*>(widget_)->value() : 0; },
               [this](const int& v) {
                   if (!widget_) return;
                   auto* p = static_cast<QProgressBar*>(widget_);
                   p->setValue(std::clamp(v, p->minimum(), p->maximum()));
               }),
      Min([this] { return widget_ ? static_cast<QProgressBar*>(widget_)->minimum() : 0; },
          [this](const int& v) { if (widget_) static_cast<QProgressBar*>(widget_)->setMinimum(v); }),
      Max([this] { return widget_ ? static_cast<QProgressBar*>(widget_)->maximum() : 100; },
          [this](const int& v) { if (widget_) static_cast<QProgressBar*>(widget_)->setMaximum(v); })
{
    auto* p = static_cast<QProgressBar*>(widget_);
    p->setRange(0, 100);
    p->setValue(0);
    p->setTextVisible(false);
    p->setAccessibleName("Progress");
}

// ---- TPicture / TImage ----
void TPicture::LoadFromFile(const std::string& path)
{
    bitmap_.LoadFromFile(path);
    if (changed_) changed_();
}

void TPicture::LoadFromResourceName(const std::string& name)
{
    bitmap_.LoadFromResourceName(name);
    if (changed_) changed_();
}

void TPicture::Assign(const TBitmap& bitmap)
{
    bitmap_ = bitmap;
    if (changed_) changed_();
}

TImage::TImage(TComponent* owner, TWinControl* parent)
    : TControl(owner, parent, new QLabel()),
      Picture([this] {
          auto* l = static_cast<QLabel*>(widget_);
          l->setPixmap(QPixmap::fromImage(Picture.Bitmap().Image()));
          l->setScaledContents(Stretch);
      })
{
}

bool TImage::HasPicture() const { return !Picture.Bitmap().Empty(); }

// ---- TRichEdit ----
TRichEdit::TRichEdit(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, new QTextEdit()),
      Lines([this] { if (widget_) static_cast<QTextEdit*>(widget_)->setPlainText(Q(Lines.Text())); })
{
    static_cast<QTextEdit*>(widget_)->setTabChangesFocus(true);   // Tab leaves it, as without WantTabs
}

// ---- TTimer ----
TTimer::TTimer(TComponent* owner)
    : TComponent(owner),
      Enabled([this] { return enabled_; },
              [this](const bool& v) {
                  enabled_ = v;
                  if (v) timer_->start(); else timer_->stop();
              }),
      Interval([this] { return timer_->interval(); },
               [this](const int& v) {
                   timer_->setInterval(v);
                   if (enabled_) timer_->start();
               }),
      timer_(new QTimer())
{
    timer_->setInterval(1000);
    timer_->start();
    QObject::connect(timer_, &QTimer::timeout, [this] { Fire(OnTimer, this); });
}

TTimer::~TTimer() { delete timer_; }
