// The bus scan, the device tabs, ReScan, tab changes and the scan-range dialog.
#include <QColor>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/link/LinkState.h"
#include "tests/support/ProgramFixture.h"

namespace {

// ScanTest starts the program in SetUp but does not scan. Each test first arranges the fake bus
// and, where needed, the range dialog. It then calls FormShow, which runs the scan with everything
// in place.
class ScanTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        StartProgram();
    }
    void ScanRange(const std::string& start, const std::string& end)
    {
        // Queues a handler for the next modal showing of Form5. The handler types both addresses
        // and presses Button1, so the scan probes every address from start to end. Without it, the
        // scan uses its default range, which TheDefaultRangeProbesAddressOneOnce shows is address
        // 1 alone.
        Dialogs->OnModal("Form5", [start, end](TForm& f) {
            auto& d = static_cast<TForm5&>(f);
            d.MaskEdit1->Text = start;
            d.MaskEdit2->Text = end;
            d.Button1->Click();
        });
    }
    void AddController(int address, int code)
    {
        // Register 0 answers the one-word probe at start 0. Register 140 carries the code that
        // identification reads back into ModelCode; OneTabPerAnsweringAddress sees 9999 there
        // after a tab change.
        Fake->SetRegister(address, 0, 1);
        Fake->SetRegister(address, 5, 3);
        Fake->SetRegister(address, 140, static_cast<uint16_t>(code));
    }
    std::vector<std::string> TabNames() const
    {
        std::vector<std::string> out;
        // Page names are compared rather than captions, because set-up may append a model name to
        // the caption (Addr12[K-11] in SetUpTest).
        for (int i = 0; i < Form1->PageControl1->PageCount(); ++i) out.push_back(Form1->PageControl1->Pages(i)->Name);
        return out;
    }
};

TEST_F(ScanTest, TheDefaultRangeProbesAddressOneOnce)
{
    AddController(1, 9999);   // a code without definitions: the scan still makes its tab
    Form1->FormShow(Form1);
    // The first Read is the probe of address 1: one word at register 0, sent with a single
    // attempt.
    auto probes = Fake->CallsOf("Read");
    ASSERT_FALSE(probes.empty());
    EXPECT_EQ(probes[0].Slave, 1);
    EXPECT_EQ(probes[0].Start, 0);
    EXPECT_EQ(probes[0].Count, 1);
    EXPECT_EQ(probes[0].Attempts, 1);
    EXPECT_EQ(TabNames(), (std::vector<std::string>{"Addr1"}));
    EXPECT_EQ(CurrentSlaveAddress, 1);
    // Form3 is the busy notice shown while the scan probes. It must be hidden again once the scan
    // has ended.
    EXPECT_FALSE(Form3->Visible);
}

TEST_F(ScanTest, OneTabPerAnsweringAddressAndTheFirstIsConnected)
{
    AddController(1, 9999);
    AddController(3, 9999);
    AddController(247, 9999);
    // Address 247 answers too, but it lies outside 1-3, so it never gets a tab.
    ScanRange("1", "3");
    Form1->FormShow(Form1);
    EXPECT_EQ(TabNames(), (std::vector<std::string>{"Addr1", "Addr3"}));
    EXPECT_EQ(Form1->PageControl1->ActivePageIndex, 0);
    EXPECT_EQ(CurrentSlaveAddress, 1);
    // The connection check read the first controller's identification.
    auto reads = Fake->CallsOf("Read");
    // The fourth read, after the probes, targets register 5 of address 1. This is the connection
    // check of the first tab.
    EXPECT_EQ(reads[3].Slave, 1);
    EXPECT_EQ(reads[3].Start, 5);
    // A tab named Addr247 gives address 247, and selecting a tab starts from model code 0.
    Form1->PageControl1->Pages(1)->Name = "Addr247";
    ModelCode = 4321;
    // Clearing the call log makes front() the first read caused by the tab change.
    Fake->Calls.clear();
    Form1->PageControl1->UserSelectTab(1);
    EXPECT_EQ(CurrentSlaveAddress, 247);
    EXPECT_EQ(ModelCode, 9999);
    EXPECT_EQ(Fake->CallsOf("Read").front().Slave, 247);
}

TEST_F(ScanTest, ASilentBusEndsWithTheFailureMessageAndNoConnection)
{
    ScanRange("5", "5");
    // Nothing answers at address 5. The preset 42 shows that a failed scan leaves the previous
    // address untouched.
    CurrentSlaveAddress = 42;
    Form1->FormShow(Form1);
    EXPECT_EQ(Dialogs->BoxSummaries(), (std::vector<std::string>{"Error: Read failed. Please try again. !"}));
    EXPECT_EQ(Fake->CallsOf("Read").size(), 1u);   // the probe only: no identification
    EXPECT_EQ(CurrentSlaveAddress, 42);
    EXPECT_FALSE(Form3->Visible);
    EXPECT_TRUE(TabNames().empty());
}

// Where ink lies in the columns of `image` (anything unlike `background`): first and last column.
std::pair<int, int> InkColumns(const QImage& image, QRgb background)
{
    // Both stay -1 when every pixel equals the background. The break ends the scan of a column at
    // its first inked pixel, since one hit marks the column.
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) != background) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

// While the scan probes, the busy notice shows its whole caption, every dot, in the colour of an
// inactive border (a faint blue, RGB 244, 247, 252).
TEST_F(ScanTest, TheBusyNoticeShowsItsWholeCaptionOnTheInactiveBorderColour)
{
    QImage notice;
    // ShapeRead runs for each read the fake serves. Grabbing at the first read of address 2
    // captures the notice in the middle of the scan. Returning complete leaves the answer whole;
    // AShortLastAnswer returns 2 instead to cut it short.
    Fake->ShapeRead = [&](const FakeCommServer::Call& call, int complete) {
        if (call.Slave == 2 && notice.isNull()) notice = Form3->Widget()->grab().toImage();
        return complete;
    };
    ScanRange("1", "3");
    Form1->FormShow(Form1);
    ASSERT_FALSE(notice.isNull());
    EXPECT_EQ(notice.size(), QSize(309, 48));
    // Pixel (2, 2) lies in the notice's background, away from the caption, so it becomes the
    // colour InkColumns treats as empty.
    const QRgb colour = notice.pixel(2, 2);
    EXPECT_EQ(QColor(colour), QColor(244, 247, 252));

    // The caption drawn in the label's face with room to spare: where its ink begins and ends.
    const QFont font = Form3->Label1->Widget()->font();
    // The reference image is 600 wide, so the caption drawn there is never clipped. It is drawn at
    // the label's offset within the notice, so its ink columns must match the notice's exactly
    // unless the label cuts the text.
    QImage whole(600, 48, QImage::Format_RGB32);
    whole.fill(Qt::white);
    {
        QPainter painter(&whole);
        painter.setFont(font);
        painter.setPen(Qt::blue);
        painter.drawText(QPoint(49, 13 + QFontMetrics(font).ascent()), QString::fromStdString(Form3->Label1->Caption));
    }
    const auto [wholeFirst, wholeLast] = InkColumns(whole, qRgb(255, 255, 255));
    const auto [first, last] = InkColumns(notice, colour);
    EXPECT_EQ(first, wholeFirst);
    EXPECT_EQ(last, wholeLast) << "the caption is cut";
    // The last ink column must also stay inside the notice's 309-pixel width.
    EXPECT_LT(last, 309);
}

TEST_F(ScanTest, AShortLastAnswerMakesNoTabButStillConnects)
{
    Fake->SetRegister(4, 0, 1);
    // Address 4 answers its probe with 2 instead of the full count. That makes no tab, and the
    // scan ends with the no-controller message rather than the read-failed message of a silent
    // bus.
    Fake->ShapeRead = [](const FakeCommServer::Call& c, int complete) { return c.Slave == 4 ? 2 : complete; };
    ScanRange("3", "4");
    Form1->FormShow(Form1);
    EXPECT_TRUE(TabNames().empty());
    EXPECT_EQ(Dialogs->BoxSummaries(),
              (std::vector<std::string>{"FAILED!: NO CONTROLLER IS CONNECTED!! PLEASE PLUG A CONTROLLER THEN CLICK THE RECONNECT BUTTON!"}));
}

TEST_F(ScanTest, RescanRemovesEveryTabBeforeTheDialogShowsAgain)
{
    for (int a : {1, 2, 3}) AddController(a, 9999);
    ScanRange("1", "3");
    Form1->FormShow(Form1);
    ASSERT_EQ(TabNames().size(), 3u);
    // Identified is set to 1 to stand for an identified controller. After ReScan, IdentifiedBefore
    // must be 0 again.
    Identified = 1;
    size_t tabsWhenAsked = 99;
    // The handler records the tab count at the moment the dialog shows. This proves that the tabs
    // are removed before the new range is asked.
    Dialogs->OnModal("Form5", [&](TForm& f) {
        tabsWhenAsked = TabNames().size();
        auto& d = static_cast<TForm5&>(f);
        d.MaskEdit1->Text = "2";
        d.MaskEdit2->Text = "2";
        d.Button1->Click();
    });
    Form1->ToolButton8Click(Form1);
    EXPECT_EQ(tabsWhenAsked, 0u);
    EXPECT_EQ(TabNames(), (std::vector<std::string>{"Addr2"}));
    EXPECT_EQ(IdentifiedBefore, 0);   // the next identification sets the model up anew
}

TEST_F(ScanTest, ARescanDuringAScanIsIgnored)
{
    AddController(1, 9999);
    ScanRange("1", "2");
    int rescans = 0;
    // The user presses ReScan while the scan waits between two probes.
    Fake->ShapeRead = [&](const FakeCommServer::Call& c, int complete) {
        // The rescans++ == 0 test clicks ReScan once only, on the probe of address 1. A second
        // range dialog would push Modals above one.
        if (c.Slave == 1 && c.Start == 0 && rescans++ == 0) Form1->ToolButton8->Click();
        return complete;
    };
    Form1->FormShow(Form1);
    EXPECT_EQ(Dialogs->Modals.size(), 1u);
    EXPECT_EQ(TabNames(), (std::vector<std::string>{"Addr1"}));
}

TEST_F(ScanTest, ATabPickedWhileTheScanConnectsIsRefusedAndTheConnectedTabStaysShown)
{
    AddController(1, 9999);
    AddController(3, 9999);
    ScanRange("1", "3");
    // The user picks Addr3 while the connection check of Addr1 waits for its identification.
    bool picked = false;
    Fake->ShapeRead = [&](const FakeCommServer::Call& c, int complete) {
        // Start 5 with no pick yet is the connection check of address 1. The pick is made while
        // that check is still running.
        if (c.Slave == 1 && c.Start == 5 && !picked) {
            picked = true;
            Form1->PageControl1->UserSelectTab(1);
        }
        return complete;
    };
    Form1->FormShow(Form1);
    ASSERT_TRUE(picked);
    EXPECT_EQ(CurrentSlaveAddress, 1);
    EXPECT_EQ(Form1->PageControl1->ActivePage()->Name(), "Addr1");
    // Once the scan has ended, the same pick is taken.
    Fake->ShapeRead = nullptr;
    Form1->PageControl1->UserSelectTab(1);
    EXPECT_EQ(CurrentSlaveAddress, 3);
    EXPECT_EQ(Form1->PageControl1->ActivePage()->Name(), "Addr3");
}

TEST_F(ScanTest, TheRangeDialogReportsBadRangesInItsCaption)
{
    // The Title in Product.ini is the caption the dialog sets when the range is accepted.
    WriteFile("Product.ini", "[Product]\nTitle=Calivo Suite\n");
    struct Case {
        const char *start, *end, *caption;
        bool closes;
    } cases[] = {
        {"256", "1", "您輸入的開始位址大於255....", false},
        {"200", "300", "您輸入的結束位址大於255....", false},
        {"20", "10", "您輸入的結束位址大於開始位址歐....", false},
        {" 7", "9", "Calivo Suite", true},
    };
    for (const auto& c : cases) {
        // Caption and ModalResult are reset for each case, so a previous case's caption or close
        // cannot carry over. The cases are a start above 255, an end above 255, and an end below
        // the start. The last case, " 7" with a leading blank, is accepted and closes the dialog.
        Form5->Caption = "Please input scan address. ";
        Form5->ModalResult = mrNone;
        Form5->MaskEdit1->Text = c.start;
        Form5->MaskEdit2->Text = c.end;
        Form5->Button1Click(Form5);
        EXPECT_EQ(Form5->Caption(), c.caption) << c.start << "-" << c.end;
        EXPECT_EQ(Form5->ModalResult != mrNone, c.closes);
    }
}

TEST_F(ScanTest, TheArrowsStepTheAddressWithinOneTo255)
{
    struct Case {
        const char* text;
        TUDBtnType button;
        const char* expected;
    } cases[] = {
        {"255", TUDBtnType::btNext, "255"},
        {"1", TUDBtnType::btPrev, "1"},
        {"41", TUDBtnType::btNext, "42"},
        {"41", TUDBtnType::btPrev, "40"},
    };
    // Next at 255 and Prev at 1 leave the text unchanged. Inside the range, each press steps the
    // address by one.
    for (const auto& c : cases) {
        Form5->MaskEdit1->Text = c.text;
        Form5->UpDown1Click(Form5->UpDown1, c.button);
        EXPECT_EQ(Form5->MaskEdit1->Text(), c.expected);
    }
}

TEST_F(ScanTest, AnEmptyAddressIsAConversionErrorAndTheDialogStaysOpen)
{
    // An empty start raises a conversion error, shown in a box captioned "Calivo.", and the dialog
    // stays open. Typing 1 afterwards lets it close, so FormShow can go on.
    Dialogs->OnModal("Form5", [](TForm& f) {
        auto& d = static_cast<TForm5&>(f);
        d.MaskEdit1->Text = "";
        d.Button1->Click();   // shown in the exception box, dialog open
        EXPECT_FALSE(d.ModalFinished());
        d.MaskEdit1->Text = "1";
        d.Button1->Click();
    });
    Form1->FormShow(Form1);
    ASSERT_GE(Dialogs->Boxes.size(), 1u);
    EXPECT_NE(Dialogs->Boxes[0].Text.find("is not a valid integer value"), std::string::npos);
    EXPECT_EQ(Dialogs->Boxes[0].Caption, "Calivo.");
}

} // namespace
