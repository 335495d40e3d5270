#pragma once
// Main menu and menu items with captions, shortcuts, images, visibility and enabled state.
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"

class QAction;
class QMenu;
class QMenuBar;
class TImageList;

// Shortcut codes in the class library's form: the key's virtual-key code plus modifier bits.
using TShortCut = int;
constexpr int scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000;
constexpr int VK_F1 = 0x70;
inline TShortCut ShortCutF(int n) { return VK_F1 + n - 1; }   // F1..F12
inline TShortCut ShortCutCtrl(char letter) { return scCtrl | letter; }
std::string ShortCutToText(TShortCut shortcut);

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent* owner);
    ~TMenuItem() override;
    Property<std::string> Caption;
    Property<bool> Enabled, Visible;
    Property<TShortCut> ShortCut;
    Property<int> ImageIndex;
    TNotifyEvent OnClick;

    void Add(TMenuItem* item);
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int i) const { return items_.at(static_cast<size_t>(i)); }
    // What choosing the item does (nothing when it is disabled or hidden).
    void Click();
    QAction* Action() const { return action_; }

private:
    friend class TMainMenu;
    void Attach(QWidget* window, QMenuBar* bar, QMenu* menu, TImageList* images);
    QAction* action_;
    QMenu* submenu_ = nullptr;
    TImageList* images_ = nullptr;
    std::vector<TMenuItem*> items_;
    int imageIndex_ = -1;
    TShortCut shortCut_ = 0;
};

class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* owner);
    TImageList* Images = nullptr;
    void Add(TMenuItem* item);
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem* Items(int i) const { return items_.at(static_cast<size_t>(i)); }
    // Builds the menu bar of the form (TForm::SetMenu calls it).
    QMenuBar* BuildMenuBar(QWidget* window);
    // Finds the item whose shortcut this is, among visible items (for key routing in tests).
    TMenuItem* FindShortCut(TShortCut shortcut) const;

private:
    std::vector<TMenuItem*> items_;
};
