// Commands interrupted by the user while they wait, against calivo-sim through the real register
// server on a pseudo-terminal pair: the window closed (Alt+F4) and other commands clicked. The
// user's keys and clicks arrive from inside the program's own waits, as the window system's
// events do: a timer of the test runs only while the program pumps events.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/common/EditState.h"
#include "calivo/link/LinkState.h"
#include "calivo/profiles/Unit7.h"
#include "calivo/profiles/Unit8.h"
#include "tests/support/AtNextWait.h"
#include "tests/support/ProgramFixture.h"

namespace {

void AltF4() { QTest::keyClick(Form1->Widget(), Qt::Key_F4, Qt::AltModifier); }

// The user closes the window while a request is out: as soon as the simulator has let a request
// go unanswered (its log says "(fault)"), Alt+F4 or the close box's close reaches the program's
// event queue from another thread, as the window system queues it while the program blocks on
// the line.
class CloseWhileUnanswered {
public:
    CloseWhileUnanswered(const SimProcess& sim, std::size_t from, bool closeBox, QWidget* window)
        : thread_([this, &sim, from, closeBox, window] {
              while (!stop_) {
                  const std::vector<std::string> log = sim.LogLines();
                  for (std::size_t i = from; i < log.size(); ++i) {
                      if (log[i].find("(fault)") == std::string::npos) continue;
                      line_ = i;
                      if (closeBox) {
                          QCoreApplication::postEvent(window, new QCloseEvent);
                      } else {
                          QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier));
                          QCoreApplication::postEvent(window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_F4, Qt::AltModifier));
                      }
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          })
    {
    }
    ~CloseWhileUnanswered() { Join(); }
    void Join()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // The log line of the request that was out when the user closed; npos when none went unanswered.
    std::size_t Line() const { return line_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> line_{std::string::npos};
    std::thread thread_;
};

// A log line's request without what went back.
std::string RequestOf(const std::string& line) { return line.substr(0, line.find(" reply=")); }

// Writes per slave in the simulator's write log, from line `from` on.
std::map<int, int> WritesPerSlave(const std::vector<std::string>& log, std::size_t from = 0)
{
    std::map<int, int> out;
    for (std::size_t i = from; i < log.size(); ++i) {
        int slave = 0;
        if (std::sscanf(log[i].c_str(), "slave=%d", &slave) == 1) ++out[slave];
    }
    return out;
}

class InterruptedCommandsEndToEndTest : public ProgramFixture {
protected:
    // Three controllers of one series at 1 to 3, found by the start-up scan of 1 to `last`.
    void StartThree(int last = 3, std::vector<std::string> more = {})
    {
        std::vector<std::string> options = {"--slave", "1=1150", "--slave", "2=1150", "--slave", "3=1150"};
        options.insert(options.end(), more.begin(), more.end());
        StartWithSimulator(options, last);
    }
    // A new program against a new simulator with these options, its window shown (the start-up
    // scan of 1 to `scanTo` connects the first controller found): one case of a table.
    void StartAnew(const std::vector<std::string>& sim, int scanTo = 1)
    {
        TearDown();
        SetUp();
        StartWithSimulator(sim, scanTo);
        Form1->Show();
    }
    void AnswerRange(int start, int end)
    {
        Dialogs->OnModal("Form5", [start, end](TForm& f) {
            auto& d = static_cast<TForm5&>(f);
            d.MaskEdit1->Text = std::to_string(start);
            d.MaskEdit2->Text = std::to_string(end);
            d.Button1->Click();
        });
    }
    // Alt+F4 once `when` holds; remembers the requests and the boxes there were at that moment.
    std::unique_ptr<AtNextWait> CloseWhen(std::function<bool()> when)
    {
        return std::make_unique<AtNextWait>(std::move(when), [this] {
            requestsAtClose_ = Sim->LogLines().size();
            boxesAtClose_ = Dialogs->Boxes.size();
            AltF4();
        });
    }
    // The program has ended as a closed window ends it, released the server, sent no request
    // and shown no box since the close.
    void ExpectEndedCleanly(bool requestsAfterClose = false)
    {
        EXPECT_TRUE(Application->Terminated());
        EXPECT_FALSE(Form1->ServerInterface) << "the register server is still held";
        EXPECT_FALSE(Form1->Visible());
        EXPECT_FALSE(Form3->Visible()) << "the busy notice outlived the command";
        if (!requestsAfterClose) {
            EXPECT_EQ(Sim->LogLines().size(), requestsAtClose_);
        }
        EXPECT_EQ(Dialogs->Boxes.size(), boxesAtClose_) << ::testing::PrintToString(Dialogs->BoxSummaries());
    }
    // The simulator's write log from line `from` on.
    std::vector<std::string> WritesFrom(std::size_t from) const
    {
        const std::vector<std::string> log = Sim->WriteLogLines();
        return {log.begin() + static_cast<std::ptrdiff_t>(std::min(from, log.size())), log.end()};
    }
    std::size_t requestsAtClose_ = 0;
    std::size_t boxesAtClose_ = 0;
};

// Closing during each kind of wait: the command stops before its next request, the program ends
// as a closed window ends it and nothing further is shown.
TEST_F(InterruptedCommandsEndToEndTest, ClosingTheWindowDuringACommandStopsItBeforeItsNextRequest)
{
    struct Case {
        const char* name;
        std::vector<std::string> sim;
        int scanTo;
        // The window is shown (and so scanned) before, unless the command is that first scan.
        bool showFirst;
        std::function<void()> command;
        // Requests the command has sent when the user closes the window (at its next wait).
        std::size_t sentBeforeClose;
    };
    const std::vector<std::string> three = {"--slave", "1=1150", "--slave", "2=1150", "--slave", "3=1150"};
    const std::vector<Case> cases = {
        {"start-up scan", three, 5, false, [] { Form1->Show(); }, 2},
        {"rescan", three, 5, true, [] { Form1->ToolButton8->Click(); }, 2},
        {"read data of a profile model", {"--slave", "5=3715"}, 5, true, [] { Form1->ReadRegister->Click(); }, 0},
        // Its first wait comes after the connection check, before the first write.
        {"write data", {"--slave", "1=1150"}, 1, true, [] { Form1->WriteReg->Click(); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        StartWithSimulator(c.sim, c.scanTo);
        if (c.showFirst) {
            Form1->Show();
            ASSERT_GT(ModelCode, 0);
        }
        const std::size_t writes = Sim->WriteLogLines().size();
        const std::size_t sent = Sim->LogLines().size();
        const auto close = CloseWhen([this, &c, sent] { return Sim->LogLines().size() >= sent + c.sentBeforeClose; });
        c.command();
        ASSERT_TRUE(close->Done());
        ExpectEndedCleanly();
        EXPECT_EQ(Sim->WriteLogLines().size(), writes);
    }
}

// Closing while a request waits for a controller that does not answer: the close takes effect as
// soon as that request returns. No other request follows (only the tries of the one that was out),
// but for a controller whose writes have begun, which is written to its end; no box shows, and the
// program ends as a closed window ends it.
TEST_F(InterruptedCommandsEndToEndTest, ClosingWhileARequestIsUnansweredTakesEffectWhenItReturns)
{
    struct Case {
        const char* name;
        std::vector<std::string> sim;
        std::function<void()> command;
        bool closeBox;       // the window manager's close box, else Alt+F4
        bool writesBegun;    // the request out is a write of the controller's run
    };
    const std::vector<Case> cases = {
        // The start-up reads register 0 twice (the probe and the set-up): the read's first block
        // answers on its third try.
        {"read data of a 3715, first block on its third try", {"--slave", "1=3715", "--fault", "1:0:3=silence*2@3"},
         [] { Form1->ReadRegister->Click(); }, false, false},
        // The probe and the set-up's two reads pass: the read's first block never answers.
        {"read data of a 1150, a block that never answers", {"--slave", "1=1150", "--fault", "1:0:3=silence@4"},
         [] { Form1->ReadRegister->Click(); }, true, false},
        // The identification and the set-up pass: Write Data's connection check gets no answer.
        {"write data, the connection check unanswered", {"--slave", "1=1150", "--fault", "1:5:3=silence@4"},
         [] { Form1->WriteReg->Click(); }, false, false},
        {"write data, a write unanswered", {"--slave", "1=1150", "--fault", "1:4:16=silence"},
         [] { Form1->WriteReg->Click(); }, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAnew(c.sim);
        ASSERT_GT(ModelCode, 0);
        const std::size_t sent = Sim->LogLines().size();
        for (const std::string& line : Sim->LogLines()) ASSERT_EQ(line.find("(fault)"), std::string::npos) << line;
        boxesAtClose_ = Dialogs->Boxes.size();
        CloseWhileUnanswered close(*Sim, sent, c.closeBox, Form1->Widget());
        c.command();
        close.Join();
        ASSERT_NE(close.Line(), std::string::npos) << "no request went unanswered";
        requestsAtClose_ = close.Line() + 1;
        ExpectEndedCleanly(true);

        const std::vector<std::string> log = Sim->LogLines();
        const std::string out = RequestOf(log[close.Line()]);
        std::size_t tries = 0;
        for (std::size_t i = close.Line() + 1; i < log.size(); ++i) {
            if (c.writesBegun) {
                EXPECT_EQ(log[i].rfind("write slave=1 ", 0), 0u) << log[i];
            } else {
                EXPECT_EQ(RequestOf(log[i]), out) << "a request after the close";
                ++tries;
            }
        }
        EXPECT_LE(tries, 2u) << "more tries than the request out had left";
        if (!c.writesBegun) {
            EXPECT_TRUE(Sim->WriteLogLines().empty());
        }
    }
}

// Write Multiple over 1 to 3 closed while address 1 is written: address 1 gets its whole run
// (the same writes as Write Multiple over 1 alone), 2 and 3 get nothing.
TEST_F(InterruptedCommandsEndToEndTest, ClosingDuringWriteMultipleFinishesTheControllerBeingWrittenOnly)
{
    StartThree();
    Form1->Show();
    ASSERT_EQ(CurrentSlaveAddress, 1);
    AnswerRange(1, 1);
    Form1->ToolButton1->Click();
    ASSERT_EQ(Dialogs->BoxSummaries().back(), "OK: Wrote successfully !");
    const std::size_t before = Sim->WriteLogLines().size();
    const int wholeRun = WritesPerSlave(Sim->WriteLogLines())[1];
    ASSERT_GT(wholeRun, 1);

    AnswerRange(1, 3);
    const auto close = CloseWhen([this, before] { return Sim->WriteLogLines().size() > before; });
    Form1->ToolButton1->Click();
    ASSERT_TRUE(close->Done());
    EXPECT_EQ(WritesPerSlave(Sim->WriteLogLines(), before), (std::map<int, int>{{1, wholeRun}}));
    ExpectEndedCleanly(true);
}

// While Write Data runs on Addr1, the user picks Addr3, presses ReScan and Read Data: all are
// refused, every request of the write goes to controller 1 with the user's value, and afterwards
// the tab, the address, the model and the grids agree.
TEST_F(InterruptedCommandsEndToEndTest, OtherCommandsDuringWriteDataAreRefusedAndTheWriteKeepsItsController)
{
    StartThree(3, {"--set", "3:0=20299"});   // SP1 30
    Form1->Show();
    ASSERT_EQ(CurrentSlaveAddress, 1);
    Form1->Grid(1)->Cells[2][1] = "50.0";   // SP1
    const std::size_t requests = Sim->LogLines().size();
    const std::size_t modals = Dialogs->Modals.size();
    AtNextWait clicks([] { return true; }, [] {
        Form1->PageControl1->UserSelectTab(2);
        Form1->ToolButton8->Click();
        Form1->ReadRegister->Click();
        Form1->ToolButton1->Click();
    });
    Form1->WriteReg->Click();
    ASSERT_TRUE(clicks.Done());
    EXPECT_EQ(Dialogs->BoxSummaries().back(), "OK: Wrote successfully !");
    EXPECT_EQ(Dialogs->Modals.size(), modals) << "a scan or range dialog was started";
    const std::vector<std::string> log = Sim->LogLines();
    for (std::size_t i = requests; i < log.size(); ++i) EXPECT_NE(log[i].find("slave=1 "), std::string::npos) << log[i];
    EXPECT_EQ(WritesPerSlave(Sim->WriteLogLines()).count(3), 0u);
    bool sp1 = false;
    for (const std::string& line : Sim->WriteLogLines())
        sp1 = sp1 || line.rfind("slave=1 start=0 words=5013", 0) == 0;   // 50.0
    EXPECT_TRUE(sp1) << "the user's SP1 was not written to controller 1";

    EXPECT_EQ(Form1->PageControl1->ActivePageIndex(), 0);
    EXPECT_EQ(CurrentSlaveAddress, 1);
    EXPECT_EQ(ModelCode, 1150);
    EXPECT_EQ(std::string(Form1->Grid(1)->Cells[2][1]), "50.0");

    // The same pick afterwards is taken, and the next Write Data writes controller 3 its own values.
    Form1->PageControl1->UserSelectTab(2);
    EXPECT_EQ(CurrentSlaveAddress, 3);
    EXPECT_EQ(std::string(Form1->Grid(1)->Cells[2][1]), "30");
    const std::size_t written = Sim->WriteLogLines().size();
    Form1->WriteReg->Click();
    EXPECT_EQ(Dialogs->BoxSummaries().back(), "OK: Wrote successfully !");
    const std::map<int, int> per = WritesPerSlave(Sim->WriteLogLines(), written);
    EXPECT_EQ(per.size(), 1u);
    EXPECT_GT(per.count(3), 0u);
    bool ownSp1 = false;
    for (const std::string& line : Sim->WriteLogLines())
        ownSp1 = ownSp1 || line.rfind("slave=3 start=0 words=4F4B", 0) == 0;   // 30
    EXPECT_TRUE(ownSp1) << "controller 3 did not get its own SP1";
}

// ReScan with Read Data, Write Data, Write Multiple, ReScan again and a tab picked while it
// probes: none of them runs, and the line carries exactly what a rescan alone sends.
TEST_F(InterruptedCommandsEndToEndTest, CommandsDuringARescanAreRefused)
{
    std::vector<std::string> alone;
    for (bool click : {false, true}) {
        SCOPED_TRACE(click ? "with clicks" : "alone");
        TearDown();
        SetUp();
        StartThree();
        Form1->Show();
        ASSERT_EQ(ModelCode, 1150);
        ASSERT_TRUE(Form1->ReadData1->Enabled);
        const std::size_t before = Sim->LogLines().size();
        AtNextWait clicks([this, before] { return Sim->LogLines().size() >= before + 2; }, [click] {
            if (!click) return;
            Form1->ReadData1->Click();
            Form1->WriteData1->Click();
            Form1->WriteMultiple1->Click();
            Form1->Rescan1->Click();
            if (Form1->PageControl1->PageCount() > 1) Form1->PageControl1->UserSelectTab(1);
        });
        Form1->Rescan1->Click();
        ASSERT_TRUE(clicks.Done());
        EXPECT_EQ(CurrentSlaveAddress, 1);
        EXPECT_EQ(Form1->PageControl1->ActivePageIndex(), 0);
        EXPECT_TRUE(Sim->WriteLogLines().empty());
        EXPECT_EQ(Dialogs->Modals.size(), 2u) << "another range dialog was shown";
        const std::vector<std::string> log = Sim->LogLines();
        if (!click)
            alone = log;
        else
            EXPECT_EQ(log, alone);
    }
}

// Write Multiple over 1 to 3 with Addr3 picked after address 1's run: refused, and every address
// is written in its own run, to itself.
TEST_F(InterruptedCommandsEndToEndTest, ATabPickedDuringWriteMultipleIsRefused)
{
    StartThree();
    Form1->Show();
    const std::size_t before = Sim->WriteLogLines().size();
    AnswerRange(1, 3);
    AtNextWait pick([this, before] { return WritesPerSlave(Sim->WriteLogLines(), before).count(1) > 0; },
                    [] { Form1->PageControl1->UserSelectTab(2); });
    Form1->ToolButton1->Click();
    ASSERT_TRUE(pick.Done());
    EXPECT_EQ(Dialogs->BoxSummaries().back(), "OK: Wrote successfully !");
    const std::map<int, int> per = WritesPerSlave(Sim->WriteLogLines(), before);
    ASSERT_EQ(per.size(), 3u);
    EXPECT_EQ(per.at(2), per.at(1));
    EXPECT_EQ(per.at(3), per.at(1));
    EXPECT_EQ(Form1->PageControl1->ActivePageIndex(), 0);
    EXPECT_EQ(CurrentSlaveAddress, 1);
}

// An editor closed while a request waits for a controller that does not answer closes as the main
// window does: when that request returns, with no further request (but the tries of the one out)
// and no box, unless the controller is being written, which is written to its end first. The
// main window then goes on as before: Read Data reads the controller of its tab.
TEST_F(InterruptedCommandsEndToEndTest, ClosingAnEditorWhileARequestIsUnansweredTakesEffectWhenItReturns)
{
    struct Case {
        const char* name;
        const char* model;
        const char* fault;
        // Plays the user in the editor; the close comes while its request is unanswered.
        std::function<void(TForm&)> command;
        // The writes the controller gets: those of the run that was out, whole.
        std::vector<int> writes;
        // What the user does in the editor first, before any request goes unanswered.
        std::function<void(TForm&)> before = nullptr;
    };
    const auto nothing = [](TForm&) {};
    const std::string backup = (Folder() / "P1.pst").string();
    // The simulator's profile 1: a ramp, a dwell, a ramp, then ends for the rest of its 16
    // segments; each segment is selected (91) and written from its type's first register.
    std::vector<int> restoreWrites = {4, 78, 8, 56, 12, 16, 22, 38, 52, 0, 5, 11, 14, 18, 24, 33, 42, 51, 59, 66, 70, 80, 86};
    for (int segment = 0; segment < 16; ++segment) {
        static constexpr int first[] = {93, 95, 93};
        restoreWrites.insert(restoreWrites.end(), {91, segment < 3 ? first[segment] : 99});
    }
    const std::vector<Case> cases = {
        // The start-up reads register 80 once, in its first block; the showing's first read goes
        // unanswered on each of its three tries, Read Data's block afterwards is answered.
        {"profile editor's showing, its first read", "1=3715", "1:80:3=silence*3@2", nothing, {}},
        {"program editor's showing, the program's read", "1=4401", "1:161:3=silence", nothing, {}},
        {"profile editor's global Write", "1=3715", "1:81:16=silence*1",
         [](TForm& f) { static_cast<TForm7&>(f).Button2->Click(); }, {80, 81, 82, 83, 84}},
        // Program 1: its settings, then its segments.
        {"program editor's Write", "1=4401", "1:167:16=silence*1",
         [](TForm& f) { static_cast<TForm8&>(f).Button2->Click(); }, {161, 167, 172, 173, 175, 178, 181, 184, 187, 190, 193, 196}},
        // Profile 1 backed up, then restored: its blocks, then each of its segments, selected
        // and written. The reads that follow a restore do not go out.
        {"profile editor's Restore", "1=3715", "1:78:16=silence*1",
         [this, backup](TForm& f) {
             Dialogs->QueueFile(backup);
             static_cast<TForm7&>(f).Button6->Click();
         },
         restoreWrites,
         [this, backup](TForm& f) {
             Dialogs->QueueFile(backup);
             static_cast<TForm7&>(f).Button5->Click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAnew({"--slave", c.model, "--fault", c.fault});
        ASSERT_GT(ModelCode, 0);
        for (const std::string& line : Sim->LogLines()) ASSERT_EQ(line.find("(fault)"), std::string::npos) << line;
        TForm* editor = ModelCode == 3715 ? static_cast<TForm*>(Form7) : static_cast<TForm*>(Form8);
        const std::size_t sent = Sim->LogLines().size();
        std::size_t written = Sim->WriteLogLines().size();
        std::size_t boxes = Dialogs->Boxes.size();

        bool closedWhenPlayed = false;
        std::size_t requestsAfterCommand = 0;
        std::unique_ptr<CloseWhileUnanswered> close;
        Dialogs->OnModal(editor->Name, [&](TForm& f) {
            if (c.writes.empty()) {
                // The close came during the showing's reads.
                closedWhenPlayed = f.ModalFinished();
            } else {
                if (c.before) c.before(f);
                written = Sim->WriteLogLines().size();
                boxes = Dialogs->Boxes.size();
                close = std::make_unique<CloseWhileUnanswered>(*Sim, Sim->LogLines().size(), false, f.Widget());
                c.command(f);
                closedWhenPlayed = f.ModalFinished();
            }
            requestsAfterCommand = Sim->LogLines().size();
        });
        if (c.writes.empty()) close = std::make_unique<CloseWhileUnanswered>(*Sim, sent, false, editor->Widget());
        Form1->RumvelSivlan1->Click();
        close->Join();
        ASSERT_NE(close->Line(), std::string::npos) << "no request went unanswered";
        EXPECT_TRUE(closedWhenPlayed) << "the close waited for more than the request out";
        EXPECT_FALSE(editor->Visible());
        EXPECT_EQ(Sim->LogLines().size(), requestsAfterCommand);
        EXPECT_EQ(Dialogs->Boxes.size(), boxes) << ::testing::PrintToString(Dialogs->BoxSummaries());

        const std::vector<std::string> log = Sim->LogLines();
        const std::string out = RequestOf(log[close->Line()]);
        std::vector<int> starts;
        for (std::size_t i = written; i < Sim->WriteLogLines().size(); ++i) {
            int slave = 0, start = 0;
            ASSERT_EQ(std::sscanf(Sim->WriteLogLines()[i].c_str(), "slave=%d start=%d", &slave, &start), 2);
            EXPECT_EQ(slave, 1);
            if (starts.empty() || starts.back() != start) starts.push_back(start);
        }
        EXPECT_EQ(starts, c.writes);
        if (!c.writes.empty()) {
            EXPECT_EQ(log.back().rfind("write slave=1 ", 0), 0u) << "a request after the writes: " << log.back();
        } else {
            for (std::size_t i = close->Line() + 1; i < log.size(); ++i)
                EXPECT_EQ(RequestOf(log[i]), out) << "a request after the close";
            EXPECT_LE(log.size() - close->Line() - 1, 2u) << "more tries than the request out had left";
        }

        // The main window goes on with the controller of its tab.
        const std::size_t before = Sim->LogLines().size();
        Form1->ReadRegister->Click();
        EXPECT_EQ(Dialogs->BoxSummaries().back(), "OK: Read successfully !");
        const std::vector<std::string> after = Sim->LogLines();
        ASSERT_GT(after.size(), before);
        for (std::size_t i = before; i < after.size(); ++i) EXPECT_NE(after[i].find(" slave=1 "), std::string::npos) << after[i];
        EXPECT_FALSE(Application->Terminated());
    }
}

// The user closes a window as its command ends: after the last request has returned, before the
// box that ends the command is there. The window system has the close for the program then (the
// user pressed it before any box existed), and delivers it as the program next looks, which is
// when the box is asked for: Alt+F4 goes to the window that has the keyboard, through the
// application, where a window that a modal box blocks would drop it; the close box's close goes
// to the window.
void CloseAsTheWindowSystemDelivers(QWidget* window, bool closeBox)
{
    ASSERT_NE(window->windowHandle(), nullptr);
    if (closeBox) {
        QCloseEvent close;
        QCoreApplication::sendEvent(window->windowHandle(), &close);
    } else {
        QTest::keyClick(window->windowHandle(), Qt::Key_F4, Qt::AltModifier);
    }
}

// Each editor command run twice in one showing of the editor: first to its box, then closed as
// that box is asked for. The second run writes what the first did, whole; then the editor is
// gone, no box shows and no request follows. The main window goes on.
TEST_F(InterruptedCommandsEndToEndTest, ClosingAnEditorAsItsCommandsLastBoxIsAskedForClosesItWithoutTheBox)
{
    struct Case {
        const char* name;
        const char* model;
        std::function<void(TForm&)> command;
        const char* box;   // what the command ends with when nobody closes
        bool closeBox;
    };
    const std::string backup = (Folder() / "P1.pst").string();
    const std::vector<Case> cases = {
        {"profile editor's global Write", "1=3715", [](TForm& f) { static_cast<TForm7&>(f).Button2->Click(); },
         "OK: Write successfully !", false},
        {"profile editor's profile Write", "1=3715", [](TForm& f) { static_cast<TForm7&>(f).Button4->Click(); },
         "OK: Write successfully !", true},
        {"profile editor's segment Write", "1=3715", [](TForm& f) { static_cast<TForm7&>(f).Button3->Click(); },
         "OK: Write successfully !", false},
        {"profile editor's Restore", "1=3715",
         [this, backup](TForm& f) {
             Dialogs->QueueFile(backup);
             static_cast<TForm7&>(f).Button6->Click();
         },
         "OK: Wrote successfully !", false},
        {"program editor's Write", "1=4401", [](TForm& f) { static_cast<TForm8&>(f).Button2->Click(); },
         "OK: Wrote successfully !", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAnew({"--slave", c.model});
        ASSERT_GT(ModelCode, 0);
        TForm* editor = ModelCode == 3715 ? static_cast<TForm*>(Form7) : static_cast<TForm*>(Form8);

        // Armed for the second run; it fires at the first box asked for after that run's last write.
        bool armed = false;
        std::size_t requestsAtClose = 0, boxesAtClose = 0, writtenBefore = 0;
        std::vector<std::string> whole, closed;
        Dialogs->WhenAsked = [&] {
            if (!armed || WritesFrom(writtenBefore).size() < whole.size()) return;
            armed = false;
            requestsAtClose = Sim->LogLines().size();
            boxesAtClose = Dialogs->Boxes.size();
            CloseAsTheWindowSystemDelivers(editor->Widget(), c.closeBox);
        };
        bool closedWhenReturned = false;
        Dialogs->OnModal(editor->Name, [&](TForm& f) {
            if (ModelCode == 3715) {   // a backup for the Restore to read
                Dialogs->QueueFile(backup);
                static_cast<TForm7&>(f).Button5->Click();
            }
            writtenBefore = Sim->WriteLogLines().size();
            c.command(f);
            ASSERT_FALSE(Dialogs->Boxes.empty());
            EXPECT_EQ(Dialogs->BoxSummaries().back(), c.box);
            whole = WritesFrom(writtenBefore);
            ASSERT_FALSE(whole.empty());

            writtenBefore = Sim->WriteLogLines().size();
            armed = true;
            c.command(f);
            closedWhenReturned = f.ModalFinished();
            closed = WritesFrom(writtenBefore);
        });
        Form1->RumvelSivlan1->Click();
        ASSERT_FALSE(armed) << "the command asked for no box";
        EXPECT_TRUE(closedWhenReturned) << "the close was lost";
        EXPECT_FALSE(editor->Visible());
        EXPECT_EQ(Dialogs->Boxes.size(), boxesAtClose) << ::testing::PrintToString(Dialogs->BoxSummaries());
        EXPECT_EQ(Sim->LogLines().size(), requestsAtClose) << "a request after the close";
        EXPECT_EQ(closed, whole) << "the closed run did not write what a whole run writes";

        Form1->ReadRegister->Click();
        EXPECT_EQ(Dialogs->BoxSummaries().back(), "OK: Read successfully !");
        EXPECT_FALSE(Application->Terminated());
    }
}

// The main window's commands closed the same way, as the box that ends them is asked for: Read
// Data's from within its run, Write Data's after its run has ended and its 300 ms wait. The
// program ends as a closed window ends it, and the box does not show.
TEST_F(InterruptedCommandsEndToEndTest, ClosingTheWindowAsACommandsLastBoxIsAskedForEndsTheProgramWithoutTheBox)
{
    struct Case {
        const char* name;
        const char* model;
        std::function<void()> command;
        const char* box;
        bool closeBox;
    };
    const std::vector<Case> cases = {
        {"read data", "1=3715", [] { Form1->ReadRegister->Click(); }, "OK: Read successfully !", false},
        {"write data", "1=1150", [] { Form1->WriteReg->Click(); }, "OK: Wrote successfully !", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartAnew({"--slave", c.model});
        ASSERT_GT(ModelCode, 0);
        std::size_t writtenBefore = Sim->WriteLogLines().size();
        c.command();
        ASSERT_FALSE(Dialogs->Boxes.empty());
        ASSERT_EQ(Dialogs->BoxSummaries().back(), c.box);
        const std::vector<std::string> whole = WritesFrom(writtenBefore);

        // At the first box asked for once the second run has written what the first did.
        bool asked = false;
        writtenBefore = Sim->WriteLogLines().size();
        Dialogs->WhenAsked = [&] {
            if (asked || WritesFrom(writtenBefore).size() < whole.size()) return;
            asked = true;
            requestsAtClose_ = Sim->LogLines().size();
            boxesAtClose_ = Dialogs->Boxes.size();
            CloseAsTheWindowSystemDelivers(Form1->Widget(), c.closeBox);
        };
        c.command();
        ASSERT_TRUE(asked);
        ExpectEndedCleanly();
        EXPECT_EQ(WritesFrom(writtenBefore), whole) << "the closed run did not write what a whole run writes";
    }
}

} // namespace
