#pragma once
// Standard controls: labels, buttons, edits, combo boxes, panels, up-downs, progress bars,
// images, rich edits and timers.
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Graphics.h"

class QTimer;

// A list of texts that notifies its owner on every change (combo box items, memo lines).
class TStrings {
public:
    explicit TStrings(std::function<void()> changed = {}) : changed_(std::move(changed)) {}
    int Add(const std::string& s);
    void Clear();
    void Delete(int index);
    int Count() const { return static_cast<int>(items_.size()); }
    int IndexOf(const std::string& s) const;
    const std::string& operator[](int i) const { return items_.at(static_cast<size_t>(i)); }
    std::string Strings(int i) const { return items_.at(static_cast<size_t>(i)); }
    void SetString(int i, const std::string& s);
    const std::vector<std::string>& Items() const { return items_; }
    std::string Text() const;   // lines joined with "\n"
    void SetText(const std::string& text);

private:
    std::vector<std::string> items_;
    std::function<void()> changed_;
};

class TLabel : public TControl {
public:
    TLabel(TComponent* owner, TWinControl* parent);
    Property<std::string> Caption;
    bool AutoSize = true;
    enum class Alignment { Left, Center, Right };
    void SetAlignment(Alignment a);
};

class TButton : public TWinControl {
public:
    TButton(TComponent* owner, TWinControl* parent);
    Property<std::string> Caption;
    TModalResult ModalResult = mrNone;   // set on the form when clicked
    // Default: Enter clicks it while the keyboard is on a control that does not use Enter itself
    // (a focused button takes Enter itself). Cancel: Escape clicks it from anywhere in its form.
    bool Default = false;
    bool Cancel = false;
    TNotifyEvent OnClick;
    // What a user's click does: the form's modal result, then OnClick.
    void Click();
    bool DialogKey(TDialogKey key) override;
};

class TEdit : public TWinControl {
public:
    TEdit(TComponent* owner, TWinControl* parent);
    Property<std::string> Text;
    Property<int> MaxLength;
    TNotifyEvent OnChange;   // user edits only
};

// An edit restricted to an input mask. Only digit masks are needed: '9' is an optional digit,
// '0' a required one; the mask's literal and blank parts are not stored in Text.
class TMaskEdit : public TEdit {
public:
    TMaskEdit(TComponent* owner, TWinControl* parent);
    void SetEditMask(const std::string& mask);   // e.g. "999;0;_"
};

class TComboBox : public TWinControl {
public:
    enum class Style { DropDown, DropDownList };
    TComboBox(TComponent* owner, TWinControl* parent, Style style = Style::DropDown);
    ~TComboBox() override;
    TStrings Items;
    // The item the text names; an editable list whose text names no item has none (-1).
    Property<int> ItemIndex;
    Property<std::string> Text;
    Property<int> DropDownCount;
    TNotifyEvent OnChange;   // a user's choice or typing only, never a change made by code
    // What a user's choice of item `index` does (tests and keyboard use it).
    void UserSelect(int index);

protected:
    // With an edit field the box is as high as the class library makes it for its font, whatever
    // height code sets.
    void ApplyBounds(int left, int top, int width, int height) override;

private:
    void SyncItems();
    int IndexOfText() const;
    void MatchIndexToText();
    void TextChangedByUser();
    void ReportTyping();
    void FireChoice();
    bool syncing_ = false;
    std::string knownText_;   // the text as code set it or the user last changed it
    int input_ = 0;           // depth of the user's events in the text field
    bool typed_ = false;      // the event under way changed the text
};

class TPanel : public TWinControl {
public:
    TPanel(TComponent* owner, TWinControl* parent);
    Property<std::string> Caption;
};

// A framed group with its caption on the frame's top line; the controls it holds are placed
// relative to its top-left corner, so a control at a top of 16 or more sits below the caption.
class TGroupBox : public TWinControl {
public:
    TGroupBox(TComponent* owner, TWinControl* parent);
    Property<std::string> Caption;
};

enum class TUDBtnType { btNext, btPrev };
using TUDClickEvent = std::function<void(TObject* sender, TUDBtnType button)>;

// Up and down arrows that step a position within Min..Max.
class TUpDown : public TWinControl {
public:
    TUpDown(TComponent* owner, TWinControl* parent);
    Property<int> Position;
    int Min = 0;
    int Max = 100;
    bool Wrap = false;
    TUDClickEvent OnClick;
    // What a user's click on an arrow does: steps the position, then OnClick.
    void Click(TUDBtnType button);

private:
    int position_ = 0;
};

class TProgressBar : public TWinControl {
public:
    TProgressBar(TComponent* owner, TWinControl* parent);
    // Out-of-range positions are clamped to Min..Max, as the Windows control does.
    Property<int> Position;
    Property<int> Min, Max;
};

class TPicture {
public:
    explicit TPicture(std::function<void()> changed) : changed_(std::move(changed)) {}
    // Throw EFOpenError when the file or the compiled-in picture is missing or not a picture.
    void LoadFromFile(const std::string& path);
    void LoadFromResourceName(const std::string& name);
    void Assign(const TBitmap& bitmap);
    const TBitmap& Bitmap() const { return bitmap_; }
    int Width() const { return bitmap_.Width(); }
    int Height() const { return bitmap_.Height(); }

private:
    TBitmap bitmap_;
    std::function<void()> changed_;
};

class TImage : public TControl {
public:
    TImage(TComponent* owner, TWinControl* parent);
    bool Stretch = false;
    TPicture Picture;
    bool HasPicture() const;
};

class TRichEdit : public TWinControl {
public:
    TRichEdit(TComponent* owner, TWinControl* parent);
    TStrings Lines;
};

class TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;
    Property<bool> Enabled;
    Property<int> Interval;
    TNotifyEvent OnTimer;

private:
    QTimer* timer_;
    bool enabled_ = true;
};
