#include "platform/vcl/Menus.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/SharedStyle.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

QKeySequence ToKeySequence(TShortCut sc)
{
    if (sc == 0) return QKeySequence();
    int key = sc & 0xFF;
    int qtKey = 0;
    if (key >= VK_F1 && key <= VK_F1 + 23) qtKey = Qt::Key_F1 + (key - VK_F1);
    else if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) qtKey = key;
    else return QKeySequence();
    int mods = 0;
    if (sc & scShift) mods |= Qt::SHIFT;
    if (sc & scCtrl) mods |= Qt::CTRL;
    if (sc & scAlt) mods |= Qt::ALT;
    return QKeySequence(qtKey | mods);
}

// The class library's menu bar highlights the title the keyboard is on (after Alt, or Alt and an
// arrow) as it highlights an open title, so the user sees where Enter or Down will go; so does the
// title under the mouse. Qt's style highlights a title only while its menu is open.
class MenuBarStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        if (element == CE_MenuBarItem && (option->state & State_Selected) && !(option->state & State_Sunken)) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                QStyleOptionMenuItem current(*item);
                current.state |= State_Sunken;
                QProxyStyle::drawControl(element, &current, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};
} // namespace

std::string ShortCutToText(TShortCut shortcut)
{
    return ToKeySequence(shortcut).toString(QKeySequence::PortableText).toStdString();
}

TMenuItem::TMenuItem(TComponent* owner)
    : TComponent(owner),
      Caption([this] { return action_->text().toStdString(); },
              [this](const std::string& v) {
                  action_->setText(Q(v));
                  if (submenu_) submenu_->setTitle(Q(v));
              }),
      Enabled([this] { return action_->isEnabled(); }, [this](const bool& v) { action_->setEnabled(v); }),
      Visible([this] { return action_->isVisible(); }, [this](const bool& v) { action_->setVisible(v); }),
      ShortCut([this] { return shortCut_; },
               [this](const TShortCut& v) {
                   shortCut_ = v;
                   action_->setShortcut(ToKeySequence(v));
               }),
      ImageIndex([this] { return imageIndex_; },
                 [this](const int& v) {
                     imageIndex_ = v;
                     const QIcon* icon = images_ ? images_->Icon(v) : nullptr;
                     action_->setIcon(icon ? *icon : QIcon());
                 }),
      action_(new QAction())
{
    action_->setShortcutContext(Qt::WindowShortcut);
    // A command's key held down runs the command once, as a held key clicks a button once: its
    // repeats would start it again the moment its last box is answered.
    action_->setAutoRepeat(false);
    QObject::connect(action_, &QAction::triggered, [this] { Click(); });
}

TMenuItem::~TMenuItem()
{
    if (submenu_) {
        QMenu* m = submenu_;
        submenu_ = nullptr;
        QObject::disconnect(m, &QObject::destroyed, nullptr, nullptr);
        delete m;
    }
    delete action_;
}

void TMenuItem::Add(TMenuItem* item) { items_.push_back(item); }

void TMenuItem::Click()
{
    if (!action_->isEnabled() || !action_->isVisible()) return;
    Fire(OnClick, this);
}

void TMenuItem::Attach(QWidget* window, QMenuBar* bar, QMenu* parentMenu, TImageList* images)
{
    images_ = images;
    ImageIndex = imageIndex_;
    if (!items_.empty()) {
        submenu_ = bar ? new QMenu(action_->text(), bar) : new QMenu(action_->text(), parentMenu);
        QObject::connect(submenu_, &QObject::destroyed, [this] { submenu_ = nullptr; });
        for (TMenuItem* child : items_) child->Attach(window, nullptr, submenu_, images);
        if (bar) bar->addMenu(submenu_);
        else parentMenu->addMenu(submenu_);
        return;
    }
    // The window owns the shortcut, so it works whether or not the menu is open.
    window->addAction(action_);
    if (bar) bar->addAction(action_);
    else parentMenu->addAction(action_);
}

TMainMenu::TMainMenu(TComponent* owner) : TComponent(owner) {}

void TMainMenu::Add(TMenuItem* item) { items_.push_back(item); }

QMenuBar* TMainMenu::BuildMenuBar(QWidget* window)
{
    auto* bar = new QMenuBar(window);
    bar->setStyle(SharedStyle<MenuBarStyle>());
    for (TMenuItem* item : items_) item->Attach(window, bar, nullptr, Images);
    return bar;
}

namespace {
TMenuItem* FindIn(TMenuItem* item, TShortCut sc)
{
    if (!item->Visible) return nullptr;
    if (item->ShortCut == sc) return item;
    for (int i = 0; i < item->Count(); ++i)
        if (TMenuItem* found = FindIn(item->Items(i), sc)) return found;
    return nullptr;
}
} // namespace

TMenuItem* TMainMenu::FindShortCut(TShortCut shortcut) const
{
    for (TMenuItem* item : items_)
        if (TMenuItem* found = FindIn(item, shortcut)) return found;
    return nullptr;
}
