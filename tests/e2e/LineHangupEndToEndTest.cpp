// The program, the real register server and calivo-sim on a pseudo-terminal pair whose socat is
// ended while the program works, as a USB adapter pulled out, and started again at the same path,
// as the adapter plugged in again.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <time.h>

#include <gtest/gtest.h>

#include "calivo/Forms.h"
#include "calivo/Unit1.h"
#include "calivo/link/LinkState.h"
#include "tests/support/ProgramFixture.h"

namespace {

using Clock = std::chrono::steady_clock;

double ProcessCpuSeconds()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

const std::vector<std::string> kControllers = {"--slave", "1=1150", "--slave", "2=3315"};

class LineHangupEndToEndTest : public ProgramFixture {
protected:
    std::vector<std::string> TabCaptions() const
    {
        std::vector<std::string> out;
        for (int i = 0; i < Form1->PageControl1->PageCount(); ++i) out.push_back(Form1->PageControl1->Pages(i)->Caption);
        return out;
    }
    // The boxes shown since the last call, "Caption: Text" each.
    std::vector<std::string> TakeBoxes()
    {
        std::vector<std::string> out = Dialogs->BoxSummaries();
        Dialogs->Boxes.clear();
        return out;
    }
    std::string CannotOpenBox() const
    {
        return "Error: Cannot open serial device " + Link->EndA() + ": No such file or directory";
    }
    void PlugInAgain()
    {
        Link->Restart();
        Sim = std::make_unique<SimProcess>(Link->EndB(), kControllers);
    }
};

TEST_F(LineHangupEndToEndTest, ReadDataOnALineThatHangsUpFailsSoonAndRescanWorksOnceItIsBack)
{
    // Controller 1's reads come one byte every 3 ms, so Read Data is still reading when the
    // line goes.
    std::vector<std::string> options = kControllers;
    options.insert(options.end(), {"--fault", "1:*:3=slow/3"});
    StartWithSimulator(options, 3);
    Form1->Show();
    ASSERT_EQ(TabCaptions(), (std::vector<std::string>{"Addr1[Kilvar]", "Addr2"}));
    ASSERT_EQ(ModelCode, 1150);
    TakeBoxes();

    std::thread unplug([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        Link->Hangup();
    });
    const auto wall = Clock::now();
    const double cpu = ProcessCpuSeconds();
    Form1->ReadClick(Form1);
    const double seconds = std::chrono::duration<double>(Clock::now() - wall).count();
    const double cpuSeconds = ProcessCpuSeconds() - cpu;
    unplug.join();
    std::printf("[ figure   ] Read Data with the line hung up 0.4 s in: ended after %.2f s, %.3f s CPU\n", seconds,
                cpuSeconds);
    // Before, every attempt of every request spun on the dead line: over a minute at full CPU.
    EXPECT_LT(seconds, 10.0);
    EXPECT_LT(cpuSeconds, 1.5);
    // The command's own failure box ends it; the device that is gone is told once, if a request
    // of the command got as far as trying it.
    std::vector<std::string> boxes = TakeBoxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "Error: TimeOut Error, Please retry again.");
    EXPECT_LE(std::count(boxes.begin(), boxes.end(), CannotOpenBox()), 1);
    const bool told = std::count(boxes.begin(), boxes.end(), CannotOpenBox()) == 1;

    // Rescan while the device is still gone: every probe fails at once; the reason is told once
    // for the whole outage (a scan of three addresses shows no second box).
    Form1->ToolButton8Click(Form1);
    boxes = TakeBoxes();
    std::vector<std::string> expected;
    if (!told) expected.push_back(CannotOpenBox());
    expected.push_back("Error: Read failed. Please try again. !");
    EXPECT_EQ(boxes, expected);
    EXPECT_EQ(Form1->PageControl1->PageCount(), 0);

    // Plugged in again at the same path: Rescan finds the controllers and sets up the first,
    // with no box about the link.
    PlugInAgain();
    Form1->ToolButton8Click(Form1);
    EXPECT_EQ(TabCaptions(), (std::vector<std::string>{"Addr1[Kilvar]", "Addr2"}));
    EXPECT_EQ(CurrentSlaveAddress, 1);
    EXPECT_EQ(ModelCode, 1150);
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"OK: Read successfully !"});

    // Pulled out and plugged in again between two commands: the next Rescan finds them too.
    PlugInAgain();
    Form1->ToolButton8Click(Form1);
    EXPECT_EQ(TabCaptions(), (std::vector<std::string>{"Addr1[Kilvar]", "Addr2"}));
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"OK: Read successfully !"});

    // A second outage after the line has worked is told again, once.
    Link->Hangup();
    Form1->ToolButton8Click(Form1);
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{CannotOpenBox(), "Error: Read failed. Please try again. !"}));
}

TEST_F(LineHangupEndToEndTest, ADeviceMissingAtStartUpIsToldOnceAndRescanFindsItWhenPluggedIn)
{
    // The settings name a path where the adapter is not plugged in yet.
    const std::string later = Folder().string() + "/ttyLater";
    StartWithSimulator(kControllers, 3, later);
    Form1->Show();
    // The start-up box is the outage's one: the scan that follows adds only its own failure.
    EXPECT_EQ(TakeBoxes(), (std::vector<std::string>{"Error: Cannot open serial device " + later +
                                                         ": No such file or directory",
                                                     "Error: Read failed. Please try again. !"}));

    std::filesystem::create_symlink(Link->EndA(), later);
    Form1->ToolButton8Click(Form1);
    EXPECT_EQ(TabCaptions(), (std::vector<std::string>{"Addr1[Kilvar]", "Addr2"}));
    EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"OK: Read successfully !"});
}

} // namespace
