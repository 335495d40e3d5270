#pragma once
// Further controls: radio buttons, memos, list boxes and paint boxes with a canvas that is valid
// while the box paints.
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/StdCtrls.h"

class QPainter;

class TRadioButton : public TWinControl {
public:
    TRadioButton(TComponent* owner, TWinControl* parent);
    Property<std::string> Caption;
    // Checking a button unchecks the other buttons of its parent; checking an unchecked button
    // (by the user or by code) runs OnClick, as the class library does.
    Property<bool> Checked;
    TNotifyEvent OnClick;
    // What a user's click does.
    void Click();
    // The radio buttons of one container are one group: Tab enters it at its checked button (at
    // its first when none is checked), and the arrow keys move the check within it.
    bool TabStopNow() const override;
    // What an arrow key does: checks and focuses the next (previous) button of the group, and
    // runs its click; true when there was one.
    bool MoveCheck(bool next);

private:
    std::vector<TRadioButton*> Group() const;
    bool checked_ = false;
};

// A label that breaks its caption into lines at word boundaries within its width.
void SetLabelWordWrap(TLabel* label, bool wrap);

// A panel without its raised bevel.
void SetPanelFlat(TPanel* panel);

class TMemo : public TWinControl {
public:
    TMemo(TComponent* owner, TWinControl* parent);
    TStrings Lines;
    Property<bool> ReadOnly;
};

class TListBox : public TWinControl {
public:
    TListBox(TComponent* owner, TWinControl* parent);
    TStrings Items;
};

// Drawing surface of a paint box, valid during its OnPaint only.
class TCanvas {
public:
    explicit TCanvas(QPainter* painter) : painter_(painter) {}
    // Fills left <= x < right, top <= y < bottom.
    void FillRect(int left, int top, int right, int bottom, TColor color);

private:
    QPainter* painter_;
};

class TPaintBox : public TControl {
public:
    TPaintBox(TComponent* owner, TWinControl* parent);
    std::function<void(TObject* sender, TCanvas& canvas)> OnPaint;
    void Repaint();
};
