#pragma once
// Page control and tab sheets, tool bar and tool buttons, image lists.
#include <string>
#include <vector>

#include "platform/vcl/Forms.h"

class QTabWidget;
class QIcon;

class TPageControl;

class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TComponent* owner);
    ~TTabSheet() override;
    Property<std::string> Caption;
    // Setting the page control adds the sheet as its last page (null removes it).
    Property<TPageControl*> PageControl;
    int PageIndex() const;

private:
    friend class TPageControl;
    std::string caption_;
    TPageControl* pageControl_ = nullptr;
};

class TPageControl : public TWinControl {
public:
    TPageControl(TComponent* owner, TWinControl* parent);
    ~TPageControl() override;
    int PageCount() const { return static_cast<int>(pages_.size()); }
    TTabSheet* Pages(int i) const { return pages_.at(static_cast<size_t>(i)); }
    // Changing the page from code never fires OnChange; only a user's choice of tab does.
    Property<TTabSheet*> ActivePage;
    Property<int> ActivePageIndex;
    TNotifyEvent OnChange;
    // What a user's click on tab `index` does.
    void UserSelectTab(int index);

private:
    friend class TTabSheet;
    void InsertSheet(TTabSheet* sheet);
    void RemoveSheet(TTabSheet* sheet);
    void UpdateCaption(TTabSheet* sheet);
    QTabWidget* tabs_;
    std::vector<TTabSheet*> pages_;
    int quiet_ = 0;
};

// Pictures addressed by index; icons that are missing show nothing.
class TImageList : public TComponent {
public:
    explicit TImageList(TComponent* owner);
    ~TImageList() override;
    void Add(const QIcon& icon);
    // Adds one of the toolkit's standard pictures by name ("open", "save", "print", "read",
    // "write", "write-multiple", "rescan", "settings", "help", "about", "exit"); an unknown name
    // adds an empty picture so that the indexes stay in place.
    void AddStandard(const std::string& name);
    int Count() const;
    const QIcon* Icon(int index) const;

private:
    std::vector<QIcon*> icons_;
};

// Aligned to the top of its parent: as wide as the parent's client area, at any size.
class TToolBar : public TWinControl {
public:
    TToolBar(TComponent* owner, TWinControl* parent);
    TImageList* Images = nullptr;
    int ButtonWidth = 23;
    int ButtonHeight = 22;

protected:
    void ApplyBounds(int left, int top, int width, int height) override;
};

class TToolButton : public TControl {
public:
    TToolButton(TComponent* owner, TToolBar* bar);
    Property<int> ImageIndex;
    TNotifyEvent OnClick;
    // What a user's click does (nothing when the button is disabled or hidden).
    void Click();

private:
    TToolBar* bar_;
    int imageIndex_ = -1;
};
