// Controller identification, the connection check and the routines every request uses.
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "calivo/Unit1.h"
#include "calivo/common/EditState.h"
#include "calivo/common/ModelFamily.h"
#include "calivo/link/LinkState.h"
#include "tests/support/ProgramFixture.h"

namespace {

// Each test starts with the program running, address 7 selected and the fake server's call log
// empty, so the reads it checks are only the ones its own code sends.
class IdentificationTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        StartProgram();
        CurrentSlaveAddress = 7;
        Fake->Calls.clear();
    }
};

// Each row sets what registers 5, 140, 57 and 71 report and expects a result, a model code and an
// ordered list of start registers read. For example, selector 0 with 71 reporting 250 goes on to
// read 140. Selector 3 reads 140 and falls back to 57, which accepts 2450 but not 2400 or 2500. A
// silent register 5 stops after one read.
TEST_F(IdentificationTest, RegistersReadAndCodeAcceptedFollowTheSelector)
{
    // A row value of -1 marks a register that does not answer rather than one holding a value.
    constexpr int silent = -1;
    struct Case {
        int reg5, reg140, reg57, reg71;
        bool identified;
        int code;
        std::vector<int> reads;
    } cases[] = {
        {0, silent, silent, 1150, true, 1150, {5, 71}},
        {2, 3705, silent, 3315, true, 3315, {5, 71}},
        {0, 3705, silent, 250, true, 3705, {5, 71, 140}},
        {0, silent, silent, 250, false, 0, {5, 71, 140}},
        {3, 3705, 2450, silent, true, 3705, {5, 140}},
        {3, silent, 2450, silent, true, 2450, {5, 140, 57}},
        {3, silent, 2400, silent, false, 0, {5, 140, 57}},
        {3, silent, 2500, silent, false, 0, {5, 140, 57}},
        {3, silent, silent, silent, false, 0, {5, 140, 57}},
        {silent, 3705, silent, 1150, false, 0, {5}},
        {0, silent, silent, silent, false, 0, {5, 71}},
    };
    for (const auto& c : cases) {
        Fake->Calls.clear();
        Fake->Registers.clear();
        Fake->SilentRegisters.clear();
        ModelCode = 0;
        auto set = [&](int reg, int v) {
            // A silent register still stores 0 instead of the cast of -1, which would be 65535.
            // Listing it in SilentRegisters is what keeps it from answering.
            Fake->SetRegister(7, reg, static_cast<uint16_t>(v < 0 ? 0 : v));
            if (v < 0) Fake->SilentRegisters[7].insert(reg);
        };
        set(5, c.reg5);
        set(140, c.reg140);
        set(57, c.reg57);
        set(71, c.reg71);
        // The four register values stream into the failure message so a failing row can be told
        // apart from the others.
        EXPECT_EQ(IdentifyController(), c.identified) << c.reg5 << "/" << c.reg140 << "/" << c.reg57 << "/" << c.reg71;
        EXPECT_EQ(Fake->ReadStarts(7), c.reads);
        // Only identified rows check ModelCode; failed rows just need Identified to stay 0.
        if (c.identified) {
            EXPECT_EQ(ModelCode, c.code);
        }
        EXPECT_EQ(Identified, c.identified ? 1 : 0);
        // Every identification read asks for exactly one register and allows three attempts.
        for (const auto& call : Fake->CallsOf("Read")) {
            EXPECT_EQ(call.Count, 1);
            EXPECT_EQ(call.Attempts, 3);
        }
    }
}

// The connection check with the real set-up behind it: which code it keeps and whether it sets
// the model up, by what came before.
class IdentificationRuleTest : public ProgramFixture {
protected:
    // Copying each default model's parameter file lets the set-up behind CheckConnection load
    // definitions, which LoadedModelCode then reflects.
    void SetUp() override
    {
        ProgramFixture::SetUp();
        for (std::string_view model : DefaultFileModels()) CopyFromBin(DefaultParameterFileName(model));
        StartProgram();
        auto* sheet = new TTabSheet(Form1);
        sheet->Name = "Addr7";
        sheet->Caption = "Addr7";
        sheet->PageControl = Form1->PageControl1;
        CurrentSlaveAddress = 7;
    }
    // A controller at address 7 reporting `code` the way its family identifies itself; -1: silent.
    void Report(int code)
    {
        // The address's registers are erased first, so a negative code leaves nothing to answer.
        Fake->Registers.erase(7);
        if (code < 0) return;
        // The hundreds pick the family's layout. For example, 1150 gives 11, so register 5 is 0
        // and the code goes in 71. 3705 gives 37, so register 5 is 3 and the code goes in 140.
        const int h = code / 100;
        const bool ab = h == 6 || h == 11 || h == 12 || h == 13 || h == 33 || h == 34;
        Fake->SetRegister(7, 5, ab ? 0 : 3);
        Fake->SetRegister(7, ab ? 71 : 140, static_cast<uint16_t>(code));
    }
};

TEST_F(IdentificationRuleTest, TheReportedCodeIsTakenWholeWhenTheSetUpRunsAndOtherwiseKept)
{
    enum Before { Start, SetUp, TabChange, ReScan, Failed };
    struct Case {
        Before before;
        int previous;   // the code connected before (none at Start)
        int reported;
        int modelCode;
        bool setUp;
        const char* label;
    } cases[] = {
        {Start, 0, 50, 50, true, "a code below 100 at start"},
        {Start, 0, 3705, 3705, true, "first identification"},
        {TabChange, 150, 50, 50, true, "a code below 100 after a tab change"},
        {TabChange, 3701, 3705, 3705, true, "a variant after a tab change"},
        {TabChange, 3701, 3701, 3701, true, "the same code after a tab change"},
        {ReScan, 3701, 3705, 3705, true, "a variant of the same hundreds after ReScan"},
        {Failed, 3701, 3705, 3705, true, "a variant after a failed identification"},
        {SetUp, 3701, 3705, 3701, false, "a variant while a model is set up"},
        {SetUp, 1150, 1199, 1150, false, "a family A variant while a model is set up"},
        {SetUp, 50, 99, 50, false, "a code below 100 while one is set up"},
        {SetUp, 3701, 3701, 3701, false, "the same controller again"},
        {SetUp, 3701, 3805, 3805, true, "other hundreds"},
        {SetUp, 150, 50, 50, true, "other hundreds, below 100"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ResetLinkState();
        CurrentSlaveAddress = 7;
        // Every case but Start first connects with `previous` and confirms its definitions were
        // loaded, so the second check has something to keep or replace.
        if (c.before != Start) {
            Report(c.previous);
            ASSERT_TRUE(CheckConnection());
            ASSERT_EQ(LoadedModelCode, c.previous);
        }
        // Both flags are cleared, as ReScan leaves them.
        if (c.before == ReScan) Identified = IdentifiedBefore = 0;   // as ReScan leaves them
        // A silent controller in between makes the second check follow a failed one.
        if (c.before == Failed) {
            Report(-1);
            ASSERT_FALSE(CheckConnection());
        }
        Report(c.reported);
        // DataReadBySetUp is cleared so the expectation counts only a set-up run by the step
        // below.
        DataReadBySetUp = 0;
        Dialogs->Boxes.clear();
        // The tab-change case goes through PageControl1Change instead of calling the check
        // directly.
        if (c.before == TabChange) {
            Form1->PageControl1Change(Form1);
        } else {
            EXPECT_TRUE(CheckConnection());
        }
        // For example, while 3701 is set up, a report of 3705 keeps 3701 and skips the set-up. A
        // report of 3805 has other hundreds, so it sets up 3805.
        EXPECT_EQ(ModelCode, c.modelCode);
        EXPECT_EQ(DataReadBySetUp, c.setUp ? 1 : 0);
        // The set-up loads the reported code's own definitions; without one the table stays.
        EXPECT_EQ(LoadedModelCode, c.setUp ? c.reported : c.previous);
        // Only the set-up's own read talks to the user.
        EXPECT_EQ(Dialogs->BoxSummaries(),
                  c.setUp ? std::vector<std::string>{"OK: Read successfully !"} : std::vector<std::string>{});
    }
}

// EditGrid and RevalidateOnSelect start non-zero, so the test shows a failed check clears them.
TEST_F(IdentificationTest, AFailedCheckDisablesTheCommandsButNotTheFileCommands)
{
    EditGrid = 8;
    RevalidateOnSelect = 1;
    Form1->ComboBox1->Visible = true;
    EXPECT_FALSE(CheckConnection());
    ASSERT_EQ(Dialogs->Boxes.size(), 1u);
    EXPECT_EQ(Dialogs->Boxes[0].Caption, "FAILED!");
    EXPECT_EQ(Dialogs->Boxes[0].Text,
              "NO CONTROLLER IS CONNECTED!! PLEASE PLUG A CONTROLLER THEN CLICK THE RECONNECT BUTTON!");
    EXPECT_EQ(Dialogs->Boxes[0].Flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(EditGrid, 0);
    EXPECT_EQ(RevalidateOnSelect, 0);
    EXPECT_EQ(ControllerConnected, 0);
    EXPECT_FALSE(Form1->ComboBox1->Visible);
    EXPECT_EQ(Form1->ProgressLabel->Caption(), " ");
    EXPECT_FALSE(Form1->PageControl1->Enabled);
    // Commands that talk to the controller are disabled, while the file commands, Rescan and Setup
    // stay enabled.
    for (TToolButton* b : {Form1->ReadRegister, Form1->WriteReg, Form1->ToolButton1}) EXPECT_FALSE(b->Enabled);
    for (TMenuItem* m : {Form1->ReadData1, Form1->WriteData1, Form1->WriteMultiple1}) EXPECT_FALSE(m->Enabled);
    for (TToolButton* b : {Form1->FileOldOpen, Form1->FileSaveAs, Form1->ToolButton8}) EXPECT_TRUE(b->Enabled);
    for (TMenuItem* m : {Form1->OpenFile1, Form1->SaveFileAs1, Form1->Rescan1, Form1->Setup1}) EXPECT_TRUE(m->Enabled);
    EXPECT_EQ(std::string(Form1->StringGrid7->Cells[1][3]), " ");
}

TEST_F(IdentificationTest, ByteVariantsAndResponseCopies)
{
    const unsigned char bytes[2] = {0x01, 0x2C};
    // Two bytes come out as three, the last being 0.
    Variant v = MakeByteVariant(bytes, 2);
    EXPECT_EQ(v.Bytes(), (std::vector<uint8_t>{1, 44, 0}));

    ResponseBuffer.fill(9);
    // Answers with an upper bound of 2 or 0, or an empty variant, copy nothing, so the 9s stay.
    for (int bound : {2, 0}) {
        Variant short_ = Variant::ByteArray(bound);
        CopyResponseBytes(short_);
        EXPECT_EQ(ResponseBuffer[0], 9) << bound;
    }
    CopyResponseBytes(Variant());
    EXPECT_EQ(ResponseBuffer[0], 9);
    Variant answer = Variant::FromBytes({0x12, 0x34, 0x56, 0x78, 0, 0, 0});   // upper bound 6
    // With an upper bound of 6, only the first four bytes land in the buffer.
    CopyResponseBytes(answer);
    EXPECT_EQ(ResponseBuffer[0], 0x12);
    EXPECT_EQ(ResponseBuffer[3], 0x78);
    EXPECT_EQ(ResponseBuffer[4], 9);   // the trailing bytes are never copied
    // An over-long answer never writes past the buffer.
    CopyResponseBytes(Variant::ByteArray(1000));
    EXPECT_EQ(ResponseBuffer[599], 0);
}

TEST_F(IdentificationTest, DelayHandlesEventsAndSurvivesTheTickWrap)
{
    // The clock starts 0x100 ticks before the 32-bit wrap, so a 0x200 wait has to cross it.
    Clock->Set(0xFFFFFF00u);
    int clicks = 0;
    Form1->ToolButton8->OnClick = [&](TObject*) { ++clicks; };
    // The queued click runs only when Delay processes events.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&] { Form1->ToolButton8->Click(); }, Qt::QueuedConnection);
    Delay(0);   // returns at once: the pending click waits for a real wait
    EXPECT_EQ(clicks, 0);
    // Delay(0) neither advances the clock nor runs the click.
    EXPECT_EQ(Clock->Now(), 0xFFFFFF00u);
    Delay(0x200);
    EXPECT_EQ(clicks, 1);
    // Unsigned subtraction measures the wait across the wrap, and a result below 0x1000 confirms
    // the clock wrapped.
    EXPECT_GE(Clock->Now() - 0xFFFFFF00u, 0x200u);
    EXPECT_LT(Clock->Now(), 0x1000u);
}

} // namespace
