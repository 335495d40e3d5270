// Write Multiple before it touches the bus: the models it refuses or cannot write, and a range
// dialog closed without OK.
#include <gtest/gtest.h>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/link/LinkState.h"
#include "tests/support/ProgramFixture.h"

namespace {

class WriteMultipleTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        StartProgram();
        Form1->Grid(1)->Visible = true;   // a page is shown
    }
};

TEST_F(WriteMultipleTest, ModelsWithoutAWriteOfThisKindAreToldBeforeTheRangeIsAsked)
{
    struct Case {
        int code;
        std::string box;
    } cases[] = {
        {3550, "Warning: Rumvel/Sivlan/Brelko/Cadmer NO Write Function!"},
        {3850, "Warning: Rumvel/Sivlan/Brelko/Cadmer NO Write Function!"},
        {3500, "Warning: Model code 3500 has no write function, so nothing can be written to a range of addresses."},
        {600, "Warning: Model code 600 has no write function, so nothing can be written to a range of addresses."},
    };
    for (const Case& c : cases) {
        ModelCode = c.code;
        CurrentSlaveAddress = 7;
        Dialogs->Boxes.clear();
        Fake->Calls.clear();
        Form1->WriteMultiple1Click(Form1);
        EXPECT_EQ(Dialogs->BoxSummaries(), std::vector<std::string>{c.box}) << c.code;
        EXPECT_TRUE(Dialogs->Boxes.front().HasOwner) << c.code;
        EXPECT_TRUE(Dialogs->Modals.empty()) << c.code;
        EXPECT_TRUE(Fake->Calls.empty()) << c.code;
        EXPECT_EQ(CurrentSlaveAddress, 7);
    }
}

TEST_F(WriteMultipleTest, ARangeDialogClosedWithoutOkEndsTheCommand)
{
    ModelCode = 1150;
    CurrentSlaveAddress = 7;
    Fake->Calls.clear();
    Form1->WriteMultiple1Click(Form1);  // the dialog is closed as by its close box
    ASSERT_EQ(Dialogs->Modals.size(), 1u);
    EXPECT_EQ(Dialogs->Modals[0].FormName, "Form5");
    EXPECT_EQ(std::string(Form5->Label1->Caption), "Please Enter Start ADDR And End ADDR!!!");
    EXPECT_TRUE(Fake->Calls.empty());
    EXPECT_TRUE(Dialogs->Boxes.empty());
    EXPECT_EQ(CurrentSlaveAddress, 7);
}

// With no page on screen (a ReScan that found nothing hides the grids) there is nothing to send:
// the command says so once, before it asks for a range.
TEST_F(WriteMultipleTest, NoPageShownIsToldBeforeTheRangeIsAsked)
{
    ModelCode = 1150;
    Form1->Grid(1)->Visible = false;
    Fake->Calls.clear();
    Form1->WriteMultiple1Click(Form1);
    EXPECT_EQ(Dialogs->BoxSummaries(),
              std::vector<std::string>{"Warning: No parameter page is shown, so there is nothing to write to a range of "
                                       "addresses. Read Data shows a controller's parameters; Open File shows a file's."});
    EXPECT_TRUE(Dialogs->Modals.empty());
    EXPECT_TRUE(Fake->Calls.empty());
}

}  // namespace
