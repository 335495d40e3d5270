/*
 * Wraps Qt's tab widget, tool bar and tool buttons, and a list of icons, in the class library's
 * controls. A tab sheet and its page control stay linked both ways: setting a sheet's PageControl
 * takes it off the old control and appends it to the new one, and pages_ matches the tab widget's
 * tabs index for index. The counter quiet_ is raised around each page change made from code, so
 * that only a user's choice of tab fires OnChange. A tool button takes its icon from its bar's
 * image list when ImageIndex is set.
 */
#include "platform/vcl/ComCtrls.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

namespace {
// Reads the string's bytes as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }
} // namespace

// ---- TTabSheet ----
TTabSheet::TTabSheet(TComponent* owner)
    : TWinControl(owner, nullptr, new QWidget()),
      Caption([this] { return caption_; },
              [this](const std::string& v) {
                  caption_ = v;
                  // A sheet on no page control only keeps the caption; InsertSheet reads caption_
                  // when the sheet is added.
                  if (pageControl_) pageControl_->UpdateCaption(this);
              }),
      PageControl([this] { return pageControl_; },
                  [this](TPageControl* const& pc) {
                      // Setting the same control again returns early, so a sheet is never appended
                      // twice to one pages_.
                      if (pc == pageControl_) return;
                      // The sheet leaves the old control before the pointer changes and joins the
                      // new one after, so it is in at most one pages_.
                      if (pageControl_) pageControl_->RemoveSheet(this);
                      pageControl_ = pc;
                      LinkParent(pc);   // the page control's pages follow it in the tab order
                      if (pc) pc->InsertSheet(this);
                  })
{
}

TTabSheet::~TTabSheet()
{
    // Takes its tab away so that the page control keeps no pointer to a deleted sheet.
    if (pageControl_) pageControl_->RemoveSheet(this);
    pageControl_ = nullptr;
}

int TTabSheet::PageIndex() const
{
    // Gives -1 both when the sheet has no control and when it is not among that control's pages.
    if (!pageControl_) return -1;
    const auto& p = pageControl_->pages_;
    auto it = std::find(p.begin(), p.end(), this);
    return it == p.end() ? -1 : static_cast<int>(it - p.begin());
}

// ---- TPageControl ----
TPageControl::TPageControl(TComponent* owner, TWinControl* parent)
    : TWinControl(owner, parent, new QTabWidget()),
      ActivePage([this] {
                     int i = tabs_->currentIndex();
                     // The index is checked against pages_, so -1 with no tabs, or an index past
                     // pages_, gives null.
                     return i >= 0 && i < PageCount() ? pages_[static_cast<size_t>(i)] : nullptr;
                 },
                 [this](TTabSheet* const& sheet) {
                     auto it = std::find(pages_.begin(), pages_.end(), sheet);
                     // A sheet of another control, or null, leaves the page as it is.
                     if (it == pages_.end()) return;
                     ++quiet_;
                     tabs_->setCurrentIndex(static_cast<int>(it - pages_.begin()));
                     --quiet_;
                 }),
      ActivePageIndex([this] { return tabs_->currentIndex(); },
                      [this](const int& i) {
                          ++quiet_;
                          // An index out of range, such as 5 with 3 pages, is passed on as -1.
                          tabs_->setCurrentIndex(i >= 0 && i < PageCount() ? i : -1);
                          --quiet_;
                      }),
      tabs_(static_cast<QTabWidget*>(widget_))
{
    QObject::connect(tabs_, &QTabWidget::currentChanged, [this](int) {
        // Qt signals every change of page; a quiet_ above zero marks the changes made from code.
        if (quiet_ == 0) Fire(OnChange, this);
    });
}

TPageControl::~TPageControl()
{
    // Sheets may outlive their control: with their back pointer cleared, their destructor and
    // setters no longer call into it.
    for (TTabSheet* s : pages_) s->pageControl_ = nullptr;
}

void TPageControl::InsertSheet(TTabSheet* sheet)
{
    ++quiet_;
    pages_.push_back(sheet);
    // On an empty tab widget, addTab makes the new page current and signals it; quiet_ keeps that
    // from firing OnChange.
    tabs_->addTab(sheet->Widget(), Q(sheet->caption_));
    sheet->Visible = true;
    --quiet_;
}

void TPageControl::RemoveSheet(TTabSheet* sheet)
{
    auto it = std::find(pages_.begin(), pages_.end(), sheet);
    // A sheet that is not here changes nothing.
    if (it == pages_.end()) return;
    ++quiet_;
    int index = static_cast<int>(it - pages_.begin());
    pages_.erase(it);
    // The index is taken before the erase, so it names the same tab in the widget as in pages_;
    // removing the current tab may change the page, which quiet_ silences.
    if (tabs_) tabs_->removeTab(index);
    --quiet_;
}

void TPageControl::UpdateCaption(TTabSheet* sheet)
{
    auto it = std::find(pages_.begin(), pages_.end(), sheet);
    if (it != pages_.end()) tabs_->setTabText(static_cast<int>(it - pages_.begin()), Q(sheet->caption_));
}

void TPageControl::UserSelectTab(int index)
{
    // A disabled control, an index out of range or the tab already shown does nothing. Otherwise
    // quiet_ is zero here, so the change fires OnChange once.
    if (!Enabled || index < 0 || index >= PageCount() || index == tabs_->currentIndex()) return;
    tabs_->setCurrentIndex(index);   // fires OnChange as a click on the tab does
}

// ---- TImageList ----
TImageList::TImageList(TComponent* owner) : TComponent(owner) {}

TImageList::~TImageList()
{
    // The list owns the copy that each Add made.
    for (QIcon* i : icons_) delete i;
}

void TImageList::Add(const QIcon& icon) { icons_.push_back(new QIcon(icon)); }

void TImageList::AddStandard(const std::string& name)
{
    static const struct {
        const char* name;
        QStyle::StandardPixmap pixmap;
    } table[] = {
        {"open", QStyle::SP_DialogOpenButton},   {"save", QStyle::SP_DialogSaveButton},
        {"print", QStyle::SP_FileIcon},          {"read", QStyle::SP_ArrowDown},
        {"write", QStyle::SP_ArrowUp},           {"write-multiple", QStyle::SP_FileDialogListView},
        {"rescan", QStyle::SP_BrowserReload},    {"settings", QStyle::SP_FileDialogDetailedView},
        {"help", QStyle::SP_DialogHelpButton},   {"about", QStyle::SP_MessageBoxInformation},
        {"exit", QStyle::SP_DialogCloseButton},  {"computer", QStyle::SP_ComputerIcon},
    };
    // Names are compared exactly, and the first match wins.
    for (const auto& e : table) {
        if (name == e.name) {
            Add(QApplication::style()->standardIcon(e.pixmap));
            return;
        }
    }
    Add(QIcon());
}
int TImageList::Count() const { return static_cast<int>(icons_.size()); }

const QIcon* TImageList::Icon(int index) const
{
    // Gives null for any index outside 0 to Count() - 1, such as the -1 of a button with no
    // picture.
    return index >= 0 && index < Count() ? icons_[static_cast<size_t>(index)] : nullptr;
}

// ---- TToolBar / TToolButton ----
namespace {
// The class library's tool bar with edge lines at its top and bottom: an etched line each, a
// button shadow line over a highlight line, and none at its ends.
class ToolBarFrame : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor shadow(160, 160, 160), highlight(255, 255, 255);   // clBtnShadow, clBtnHighlight
        // Two rows of pixels at each edge. For a bar 26 high, bottom is 25: shadow at rows 0 and
        // 24, highlight at rows 1 and 25.
        const int bottom = height() - 1;
        painter.setPen(shadow);
        painter.drawLine(0, 0, width() - 1, 0);
        painter.drawLine(0, bottom - 1, width() - 1, bottom - 1);
        painter.setPen(highlight);
        painter.drawLine(0, 1, width() - 1, 1);
        painter.drawLine(0, bottom, width() - 1, bottom);
    }
};

// Keeps a top-aligned tool bar as wide as its parent's client area, as that area resizes.
class FollowParentWidth : public QObject {
public:
    // Parented to the bar, the filter is deleted with it; it watches the area it is given.
    FollowParentWidth(QWidget* bar, QWidget* area) : QObject(bar), bar_(bar) { area->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the bar's current Qt parent counts. The bar keeps its height and takes the parent's
        // new width.
        if (event->type() == QEvent::Resize && watched == bar_->parentWidget())
            bar_->resize(static_cast<QWidget*>(watched)->width(), bar_->height());
        // Never consumes the event: the area still gets its resize.
        return false;
    }

private:
    QWidget* bar_;
};
} // namespace

TToolBar::TToolBar(TComponent* owner, TWinControl* parent) : TWinControl(owner, parent, new ToolBarFrame())
{
    widget_->setAccessibleName("Tool bar");
    // A bar without a parent gets no follower, and its width comes from ApplyBounds alone.
    if (parent) new FollowParentWidth(widget_, parent->ClientWidget());
}

void TToolBar::ApplyBounds(int, int top, int, int height)
{
    // Aligned to the top: the whole width of the client area, whatever width code gives it, so
    // the window's designed size can be its client size.
    QWidget* area = widget_->parentWidget();
    // The left and width given are ignored: SetBounds(10, 0, 50, 30) in an area 400 wide places
    // the bar at x 0, y 0, 400 by 30.
    widget_->setGeometry(0, top, area ? area->width() : widget_->width(), height);
}

TToolButton::TToolButton(TComponent* owner, TToolBar* bar)
    : TControl(owner, bar, new QToolButton()),
      ImageIndex([this] { return imageIndex_; },
                 [this](const int& v) {
                     imageIndex_ = v;
                     // With no widget or no image list, the index is only stored.
                     if (!widget_ || !bar_->Images) return;
                     const QIcon* icon = bar_->Images->Icon(v);
                     static_cast<QToolButton*>(widget_)->setIcon(icon ? *icon : QIcon());
                 }),
      bar_(bar)
{
    auto* b = static_cast<QToolButton*>(widget_);
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setAutoRaise(true);
    // The class library's tool buttons never take the keyboard: they answer the mouse and their
    // menu commands' shortcuts, and Space or Enter meant for another control cannot start them.
    b->setFocusPolicy(Qt::NoFocus);
    b->setIconSize(QSize(18, 18));
    // Clicks go through Click, so a disabled or hidden button fires nothing.
    QObject::connect(b, &QToolButton::clicked, [this] { Click(); });
}

void TToolButton::Click()
{
    // Checks the wrapper's own state, so a call from code keeps the same rule as a click.
    if (!Enabled || !Visible) return;
    Fire(OnClick, this);
}
