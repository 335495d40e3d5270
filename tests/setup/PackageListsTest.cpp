// The numbered lists of a package ("1", "2", ... up to the first missing number, at most 99
// entries): a list with more is refused whole at the install step, before anything is made, rather
// than installed without its entries past 99.
#include <filesystem>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "SetupSandbox.h"
#include "setup/rules/SetupState.h"
#include "setup/rules/WizardState.h"

namespace fs = std::filesystem;

namespace {

using Entry = std::function<std::string(int)>;
using Ranges = std::vector<std::pair<int, int>>;

// Builds one INI section, writing each key of each inclusive range in order. For example,
// {{1,2},{5,5}} gives keys 1, 2 and 5, with a gap at 3 and 4.
std::string NumberedList(const std::string& section, const Ranges& keys, const Entry& entry)
{
    std::string text = "[" + section + "]\n";
    for (auto [first, last] : keys)
        for (int k = first; k <= last; ++k) text += std::to_string(k) + "=" + entry(k) + "\n";
    return text;
}

// Collects only the texts of the shown boxes, so a case can compare all of them in one
// expectation.
std::vector<std::string> BoxTexts(const SetupSandbox& box)
{
    std::vector<std::string> texts;
    for (const auto& shown : box.Ui.Boxes) texts.push_back(shown.Text);
    return texts;
}

TEST(PackageListsTest, AListPastNinetyNineEntriesIsRefusedBeforeAnythingIsMade)
{
    const Entry file = [](int) { return std::string("Tool.exe;1;1"); };
    const Entry registered = [](int) { return std::string("Tool.exe;1"); };
    const Entry value = [](int k) { return "2;Software\\Vendor\\Tool;V" + std::to_string(k) + ";3;x"; };
    const Entry stale = [](int k) { return "2;Software\\Vendor\\Tool;V" + std::to_string(k) + ";"; };
    const Entry shortcut = [](int k) { return "Tool.exe;Tool " + std::to_string(k) + ";;;1"; };
    const Entry language = [](int k) { return "Language" + std::to_string(k); };
    const Ranges hundred = {{1, 100}};
    // Each section's entry is shaped like a real row of that list, so a refusal comes from the
    // count alone and not from a malformed row.
    struct Case {
        const char* section;
        Entry entry;
        Ranges keys;
        bool refused;
    } cases[] = {
        {"FileCopyList", file, hundred, true},
        {"DllRegistryList", registered, hundred, true},
        {"ProgramRegistryList", registered, hundred, true},
        {"AsmRegisterList", registered, hundred, true},
        {"RegistryList", value, hundred, true},
        {"UnRegistryList", stale, hundred, true},
        {"ProgramShortCut", shortcut, hundred, true},
        {"DesktopShortCut", shortcut, hundred, true},
        {"ChangeDefaultPath", language, hundred, true},
        // A list of 99 is whole; a number after a gap was never part of its list.
        {"FileCopyList", file, {{1, 99}}, false},
        {"FileCopyList", file, {{1, 99}, {150, 150}}, false},
        {"FileCopyList", file, {{1, 39}, {41, 100}}, false},
    };
    for (const Case& c : cases) {
        // The trace names the section and the highest key written, which tells the cases apart.
        SCOPED_TRACE(std::string(c.section) + " to " + std::to_string(c.keys.back().second));
        SetupSandbox box;
        box.Write("D:\\SetupInfo\\Product.ini", "[Product]\nPackageName=P\n[P]\nSetupTitle=Tool\n");
        // Only source path 1 and copy path 1 exist, and Tool.exe is the only source file, so every
        // list that is not refused can be installed.
        box.Write("D:\\SetupInfo\\Tool_Setup.ini", "[Software]\nCategory=Tool\n[SourcePath]\n1=Files;\n[CopyPath]\n1=Dest_Path;\n" +
                                                       NumberedList(c.section, c.keys, c.entry));
        box.Write("D:\\Files\\Tool.exe", "tool");
        fs::create_directories(box.Host("C:\\Apps"));
        SetupWizardState s;
        ReadPackageDescription(s, "");
        // 77 is a window number that can be recognised among the messages posted to the launcher.
        s.LauncherWindow = 77;
        // ProductKey is taken from the title that ReadPackageDescription read from Product.ini.
        // The install step names the product folder after it, C:\Apps\Tool.
        ProductKey = s.SetupTitle;
        InstallFolder = "C:\\Apps\\";

        bool prepared = PrepareInstallation(s, "Tool Folder");

        // An accepted list gets as far as writing the record in the product folder.
        if (!c.refused) {
            EXPECT_TRUE(prepared);
            EXPECT_TRUE(BoxTexts(box).empty());
            EXPECT_TRUE(box.Exists("C:\\Apps\\Tool\\Setup.ini"));
            continue;
        }
        EXPECT_FALSE(prepared);
        EXPECT_EQ(BoxTexts(box), std::vector<std::string>{"The package cannot be installed: [" + std::string(c.section) +
                                                          "] holds more than 99 entries"});
        // The launcher is told of the refusal exactly once, on window 77 with LauncherFailed.
        EXPECT_EQ(box.Launcher.Posted, (std::vector<PostedMessage>{{77, LauncherMessage, LauncherFailed, 0}}));
        EXPECT_TRUE(fs::is_empty(box.Host("C:\\Apps")));   // no product folder, so no Setup.ini
        // The state file is not written either, so a refused package leaves no trace of an
        // installation.
        EXPECT_FALSE(box.Exists("C:\\Windows\\KVFile.ini"));
    }
}

// The copy engine, which would otherwise copy the first 99 files and report success, refuses the
// same package itself and copies nothing.
TEST(PackageListsTest, TheCopyEngineRefusesALongCopyListWithoutCopying)
{
    SetupSandbox box;
    PreparePackage(box, "[SourcePath]\n1=Files;\n[CopyPath]\n1=Dest_Path;\n" +
                            NumberedList("FileCopyList", {{1, 100}}, [](int) { return std::string("Tool.exe;1;1"); }));
    // The listing covers the whole sandbox, so any file or folder the engine made or changed
    // anywhere would show in the comparison.
    std::string before = TreeListing(box.Root());
    InstallInputs in = FixtureInputs();
    in.LauncherWindow = 7;
    CopyEngine engine(in);
    EXPECT_FALSE(engine.Run());
    EXPECT_EQ(TreeListing(box.Root()), before);
    EXPECT_EQ(BoxTexts(box), std::vector<std::string>{"The package cannot be installed: [FileCopyList] holds more than 99 entries"});
    EXPECT_EQ(box.Launcher.Posted, (std::vector<PostedMessage>{{7, LauncherMessage, LauncherFailed, 0}}));
}

} // namespace
