#pragma once
// A window's command pressed by the keyboard on its button, as the editors' tests run them: the
// command shows its boxes and file dialog, and afterwards the keyboard is back on the button,
// which shows its dotted frame, as the class library leaves it.
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "harness/ScriptedDialogs.h"
#include "platform/vcl/Vcl.h"
#include "tests/support/FocusFrame.h"

struct KeyboardCommand {
    TButton* Button;
    const char* File;   // the file dialog's answer ("": cancelled); null: no dialog
    Qt::Key Key;
    std::vector<std::string> Boxes;
};

inline void ExpectKeyboardBackOnItsButton(TForm& window, ScriptedDialogs& dialogs, const KeyboardCommand& c)
{
    const std::string what = std::string(c.Button->Caption) + (c.File && !*c.File ? ", cancelled" : "");
    c.Button->SetFocus();
    if (c.File) dialogs.QueueFile(c.File);
    dialogs.Boxes.clear();
    const size_t fileDialogs = dialogs.FileDialogs.size();
    QTest::keyClick(QApplication::focusWidget(), c.Key);
    EXPECT_EQ(dialogs.BoxSummaries(), c.Boxes) << what;
    EXPECT_EQ(dialogs.FileDialogs.size(), fileDialogs + (c.File ? 1 : 0)) << what;
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.Widget())) << what;
    TControl* focused = ControlOfWidget(QApplication::focusWidget());
    EXPECT_EQ(focused ? std::string(focused->Name) : "(none)", std::string(c.Button->Name)) << what;
    EXPECT_GE(FocusFrameDots(c.Button->Widget()), 4) << what << ": the button shows that it has the keyboard";
}
