/*
 * Builds a whole program for each test and takes it down again: SetUp prepares the folder,
 * dialogs, fake clock and server double, StartProgram or StartWithSimulator creates the forms, and
 * TearDown clears the hooks, destroys the forms, releases the helpers and deletes the folder.
 */
#include "tests/support/ProgramFixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include "calivo/Forms.h"
#include "calivo/Startup.h"
#include "calivo/Unit1.h"
#include "calivo/Unit4.h"
#include "calivo/common/ModelFamily.h"
#include "platform/win/WinApi.h"
#include "calivo/ProgramState.h"

FakeClock::FakeClock()
{
    // Reads return now_ and sleeps add to it, so a 500 ms wait begun at 1000 reads 1500 afterwards
    // with no real delay.
    SetTickClock({[this] { return now_; }, [this](DWORD ms) { now_ += ms; }});
}

FakeClock::~FakeClock() { ResetTickClock(); }

void ProgramFixture::SetUp()
{
    // A parameterised test's name holds '/': one folder of its own, not one inside another that
    // the end of the test would leave behind.
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(test.begin(), test.end(), '/', '_');
    // The process id and test name keep concurrent runs apart, e.g. calivo-test-4242-Reads_0 for
    // Reads/0; anything an earlier run left under that name is removed first.
    folder_ = std::filesystem::temp_directory_path() / ("calivo-test-" + std::to_string(::getpid()) + "-" + test);
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    SetApplicationFolder(folder_.string());
    Dialogs = std::make_unique<ScriptedDialogs>();
    Clock = std::make_unique<FakeClock>();
    Fake = new FakeCommServer();
    Installer = std::make_unique<FakeServerInstaller>(Fake);
    Application->Title = ApplicationTitle;
    ResetProgramState();
}

void ProgramFixture::StartProgram()
{
    if (!UseFakeServer) Installer.reset();
    CreateProgramForms();
}

void ProgramFixture::StartWithSimulator(const std::vector<std::string>& simOptions, int lastAddress,
                                        const std::string& device)
{
    Link = std::make_unique<PtyLink>();
    Sim = std::make_unique<SimProcess>(Link->EndB(), simOptions);
    for (std::string_view model : DefaultFileModels()) CopyFromBin(DefaultParameterFileName(model));
    for (const char* f : {"Product.ini", "Title.ini", "Logo.bmp"}) CopyFromBin(f);
    // Written in binary, so the CRLF endings stay; an empty device names end A, giving Device=<end
    // A> under [Modbus_RS232].
    WriteFile("CommServer.ini", "[Modbus_RS232]\r\nDevice=" + (device.empty() ? Link->EndA() : device) + "\r\n");
    // This must be set before StartProgram, which drops the installer when it is false.
    UseFakeServer = false;
    StartProgram();
    // The server's time-outs are real, so the program's waits are too.
    Clock.reset();
    AnswerTheScan(1, lastAddress);
}

void ProgramFixture::AnswerTheScan(int first, int last)
{
    // first and last are captured by value because the hook is kept after this call returns.
    Dialogs->OnModal("Form5", [first, last](TForm& f) {
        auto& d = static_cast<TForm5&>(f);
        d.MaskEdit1->Text = std::to_string(first);
        d.MaskEdit2->Text = std::to_string(last);
        d.Button1->Click();
    });
}

void ProgramFixture::TearDown()
{
    // A test's hooks may hold its locals, gone by now (a table's pass, an assertion's early
    // return); a box asked for while the forms go must not reach them.
    if (Dialogs) {
        Dialogs->WhenAsked = nullptr;
        Dialogs->WhileUp = nullptr;
    }
    // The forms go before the installer, simulator, link, clock and dialogs are released, and
    // their globals are nulled so that none points at a destroyed form.
    Application->DestroyForms();
    Form1 = nullptr;
    Form2 = nullptr;
    Form3 = nullptr;
    Form4 = nullptr;
    Form5 = nullptr;
    Form6 = nullptr;
    Form7 = nullptr;
    Form8 = nullptr;
    Installer.reset();
    Fake = nullptr;
    Sim.reset();
    Link.reset();
    Clock.reset();
    Dialogs.reset();
    SetShellOpener({});
    SetApplicationFolder("");
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    std::filesystem::remove_all(folder_, ec);
}

void ProgramFixture::DialogsTakeTheKeyboard()
{
    Dialogs->WhileUp = [] {
        // QPointer turns null if that window is destroyed while the dialog is up, and the check
        // below relies on that.
        QPointer<QWidget> behind = QApplication::activeWindow();
        QWidget dialog;
        dialog.setWindowTitle("Scripted dialog");
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.resize(240, 90);
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog)) << "the dialog takes the keyboard";
        dialog.hide();
        // As the real dialogs' seam: the window that had the keyboard is activated again.
        if (behind) {
            behind->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(behind)) << "the window behind gets the keyboard back";
        }
    };
}

void ProgramFixture::WriteFile(const std::string& name, const std::string& bytes)
{
    std::ofstream out(folder_ / name, std::ios::binary);
    out << bytes;
}

std::string ProgramFixture::ReadFile(const std::string& name) const
{
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream s;
    // A file that cannot be opened reads as an empty string.
    s << in.rdbuf();
    return s.str();
}

void ProgramFixture::CopyFromBin(const std::string& name)
{
    // Overwriting lets a test copy a file that is already there; a missing source throws.
    std::filesystem::copy_file(std::filesystem::path(CALIVO_BIN_DIR) / name, folder_ / name,
                               std::filesystem::copy_options::overwrite_existing);
}

void ProgramFixture::InEditor(const std::string& form, const std::function<void(TForm&)>& play)
{
    bool played = false;
    // played and play are captured by reference, so the check below passes only if the hook runs
    // during the click.
    Dialogs->OnModal(form, [&](TForm& f) {
        played = true;
        play(f);
        f.ModalResult = mrOk;
    });
    Form1->RumvelSivlan1->Click();
    EXPECT_TRUE(played) << form << " was not shown";
}

std::vector<std::string> ProgramFixture::Requests(size_t from) const
{
    std::vector<std::string> out;
    const std::vector<std::string> lines = Sim->LogLines();
    // A line without " reply" is kept whole; "X reply Y" becomes "X".
    for (size_t i = from; i < lines.size(); ++i) out.push_back(lines[i].substr(0, lines[i].find(" reply")));
    return out;
}

void ProgramFixture::RestartSimulator(const std::vector<std::string>& options)
{
    // The old simulator ends before the line is hung up and restarted, and the new one then starts
    // on end B.
    Sim.reset();
    Link->Hangup();
    Link->Restart();
    Sim = std::make_unique<SimProcess>(Link->EndB(), options);
}
