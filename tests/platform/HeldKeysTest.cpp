// Keys that something holds back before the program sees them: an accessibility bridge whose
// screen reader listens takes every key press and release the window system reports and posts a
// copy of it once its client has answered, in the order the keys came, while keys typed later
// may already be reported. A stand-in for that bridge holds the keys here, and the test decides
// when it hands them back, so each order it can give is tried exactly. Keys come as the window
// system reports them (offscreen), each with its shortcut offer.
#include <deque>
#include <memory>
#include <utility>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include "platform/vcl/Vcl.h"

namespace {

// Holds every key press and release reported by the window system until Release() posts them.
class HoldingBridge : public QObject {
public:
    HoldingBridge() { qApp->installEventFilter(this); }
    ~HoldingBridge() override { qApp->removeEventFilter(this); }
    // Hands back the oldest `count` keys (all when negative), as the bridge does on its answers.
    void Release(int count = -1)
    {
        while (count-- != 0 && !held_.empty()) {
            auto [target, key] = std::move(held_.front());
            held_.pop_front();
            if (target) QCoreApplication::postEvent(target, key.release());
        }
        QCoreApplication::processEvents();
    }
    size_t Held() const { return held_.size(); }

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (!event->spontaneous() || (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
            return false;
        const auto* k = static_cast<QKeyEvent*>(event);
        // The bridge's copy keeps neither the time stamp nor anything else that tells it apart.
        held_.emplace_back(QPointer<QObject>(target),
                           std::make_unique<QKeyEvent>(k->type(), k->key(), k->modifiers(), k->nativeScanCode(),
                                                       k->nativeVirtualKey(), k->nativeModifiers(), k->text(),
                                                       k->isAutoRepeat(), k->count()));
        return true;
    }

private:
    std::deque<std::pair<QPointer<QObject>, std::unique_ptr<QKeyEvent>>> held_;
};

// A window with a menu and a list with a text field, the keyboard on the list.
struct ListUnderAMenu : TForm {
    ListUnderAMenu() : TForm(nullptr)
    {
        SetBounds(0, 0, 420, 320);
        auto* menu = new TMainMenu(this);
        auto* file = new TMenuItem(this);
        file->Caption = "&File";
        auto* open = new TMenuItem(this);
        open->Caption = "&Open File";
        file->Add(open);
        menu->Add(file);
        SetMenu(menu);
        List = new TComboBox(this, this);
        List->SetBounds(10, 10, 80, 21);
        for (const char* item : {"0  J_TC", "1  K_TC", "7  PT"}) List->Items.Add(item);
        List->Text = "1  K_TC";
        List->OnChange = [this](TObject*) { ++Changes; };
        Show();
        Widget()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Widget()));
        List->SetFocus();
        Box()->lineEdit()->selectAll();   // as after a choice: the next key replaces the text
    }
    QComboBox* Box() const { return static_cast<QComboBox*>(List->Widget()); }
    QMenuBar* Bar() const { return Widget()->findChild<QMenuBar*>(); }
    TComboBox* List;
    int Changes = 0;
};

// As the window system reports a key: to the window that has the keyboard (an opened drop-down's
// while it is open).
QWindow* KeyboardWindow()
{
    QWidget* popup = QApplication::activePopupWidget();
    QWidget* w = popup ? popup : QApplication::activeWindow();
    return w ? w->windowHandle() : nullptr;
}
void Down(Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyPress(KeyboardWindow(), key, m); }
void Up(Qt::Key key, Qt::KeyboardModifiers m = Qt::NoModifier) { QTest::keyRelease(KeyboardWindow(), key, m); }

// Alt+Down with Down still held when Alt's release is reported: Alt alone would highlight the
// menu, and the Down handed back after it open the File menu.
TEST(HeldKeysTest, AltWithAnArrowHeldBackIsNeverAltAlone)
{
    ListUnderAMenu form;
    HoldingBridge bridge;
    Down(Qt::Key_Alt, Qt::AltModifier);
    Down(Qt::Key_Down, Qt::AltModifier);
    Up(Qt::Key_Down, Qt::AltModifier);
    bridge.Release(1);   // Alt's press comes back before Alt's release is reported
    Up(Qt::Key_Alt);
    bridge.Release();
    ASSERT_EQ(bridge.Held(), 0u);
    EXPECT_TRUE(form.Box()->view()->isVisible()) << "Alt+Down opens the drop-down";
    EXPECT_EQ(form.Bar()->activeAction(), nullptr) << "the menu is not highlighted";
    EXPECT_EQ(QApplication::activePopupWidget(), form.Box()->view()->window()) << "no menu is open";
    form.Box()->hidePopup();
}

// A digit typed right after the key that closes the drop-down is reported to the drop-down,
// which that key, handed back first, has closed: the digit goes to the list, where it chooses.
TEST(HeldKeysTest, AKeyAfterTheOneThatClosesADropDownGoesToTheList)
{
    ListUnderAMenu form;
    form.Box()->showPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.Box()->view()->window()));
    HoldingBridge bridge;
    for (Qt::Key key : {Qt::Key_Escape, Qt::Key_7}) {
        Down(key);
        Up(key);
    }
    bridge.Release();
    EXPECT_FALSE(form.Box()->view()->isVisible());
    EXPECT_EQ(form.List->Text(), "7  PT");
    EXPECT_EQ(form.Changes, 1) << "the digit is one choice";
}

// A key reported while the window is busy with a command goes nowhere, also when it is handed
// back after the command has ended; one reported after it ends acts.
TEST(HeldKeysTest, AKeyTypedWhileTheWindowWasBusyGoesNowhereWhenHandedBack)
{
    ListUnderAMenu form;
    HoldingBridge bridge;
    form.RefuseUserInput(true);
    Down(Qt::Key_0);
    Up(Qt::Key_0);
    form.RefuseUserInput(false);
    bridge.Release();
    EXPECT_EQ(form.List->Text(), "1  K_TC");
    EXPECT_EQ(form.Changes, 0);
    Down(Qt::Key_7);
    Up(Qt::Key_7);
    bridge.Release();
    EXPECT_EQ(form.List->Text(), "7  PT") << "a key typed once the command ended acts at once";
    EXPECT_EQ(form.Changes, 1);
}

} // namespace
