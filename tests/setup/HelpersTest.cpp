// The installer's small helpers: field splitting, numbered keys, the "^" mark, folder creation
// and removal inside the sandbox.
#include <filesystem>

#include <gtest/gtest.h>

#include "SetupSandbox.h"
#include "setup/rules/SetupHelpers.h"
#include "setup/rules/SetupPlatform.h"
#include "setup/rules/SetupState.h"

namespace fs = std::filesystem;

namespace {

// Each case pins how SplitFields fills its fields. The first four pieces go to F1 to F4, and Rest
// takes whatever follows the last delimiter. With six pieces, "a;b;c;d;e;f" puts the fifth piece
// "e" nowhere. Text with no delimiter lands whole in Rest, and empty text leaves every field
// empty.
TEST(SplitFieldsTest, PiecesGoToFourFieldsAndTheRestAfterTheLastDelimiter)
{
    struct Case {
        const char* text;
        char delimiter;
        Fields expected;
    } cases[] = {
        {"", ';', {"", "", "", "", ""}},
        {"whole", ';', {"", "", "", "", "whole"}},
        {"a;b", ';', {"a", "", "", "", "b"}},
        {"a;", ';', {"a", "", "", "", ""}},
        {";x", ';', {"", "", "", "", "x"}},
        {"a;b;c;d;e;f", ';', {"a", "b", "c", "d", "f"}},   // e is lost
        {"a;b;c;d;e", ';', {"a", "b", "c", "d", "e"}},
        {"Tool.exe;Tool;Sub;;3", ';', {"Tool.exe", "Tool", "Sub", "", "3"}},
        {"Are you ^ sure ^ now", '^', {"Are you ", " sure ", "", "", " now"}},
        {"V 1 2 3.0", ' ', {"V", "1", "2", "", "3.0"}},
    };
    // Fields is compared member by member. Each expectation streams the input text, so a failing
    // case names itself in the output.
    for (const auto& c : cases) {
        Fields f = SplitFields(c.text, c.delimiter);
        EXPECT_EQ(f.F1, c.expected.F1) << c.text;
        EXPECT_EQ(f.F2, c.expected.F2) << c.text;
        EXPECT_EQ(f.F3, c.expected.F3) << c.text;
        EXPECT_EQ(f.F4, c.expected.F4) << c.text;
        EXPECT_EQ(f.Rest, c.expected.Rest) << c.text;
    }
}

// The cases fix InsertAtMark's rules. The value replaces everything from the first "^" through the
// last one, so "Exit ^ dropped ^ now" becomes "Exit " + "Tool" + " now". With no mark, the value
// is put in front of the text. An empty text yields the value alone.
TEST(SplitFieldsTest, InsertAtMark)
{
    struct Case {
        const char *text, *expected;
    } cases[] = {
        {"Exit ^ now ?", "Exit Tool now ?"},
        {"Exit ^ dropped ^ now", "Exit Tool now"},   // the text between two marks goes
        {" is the product", "Tool is the product"},  // no mark: the value first
        {"^", "Tool"},
        {"", "Tool"},
    };
    for (const auto& c : cases) EXPECT_EQ(InsertAtMark(c.text, "Tool"), c.expected) << c.text;
}

// CountNumberedKeys counts 1, 2, 3, ... and stops at the first number that is missing. "Gap" holds
// 1, 2 and 4, so it counts 2. "Later" lists 2 before 1 and still counts 2, because file order does
// not matter. The lookup "later" finds section "Later" despite the case. Absent and empty sections
// both give 0.
TEST(HelpersTest, NumberedKeysCountUpToTheFirstGapAndAtMost99)
{
    SetupSandbox box;
    std::string many = "[Many]\n";
    // Keys 1 through 120 exceed the cap, so "Many" must report 99 rather than 120.
    for (int i = 1; i <= 120; ++i) many += std::to_string(i) + "=x\n";
    box.Write("C:\\lists.ini", "[Gap]\n1=a\n2=b\n4=d\n[Empty]\n[Later]\n2=b\n1=a\n" + many);
    TIniFile ini(box.Host("C:\\lists.ini").string());
    struct Case {
        const char* section;
        int count;
    } cases[] = {{"Gap", 2}, {"Empty", 0}, {"Missing", 0}, {"later", 2}, {"Many", 99}};
    for (const auto& c : cases) EXPECT_EQ(CountNumberedKeys(ini, c.section), c.count) << c.section;
}

TEST(HelpersTest, CreateFolderMakesOneLevelAndReportsOnceAfterTheLastAttempt)
{
    SetupSandbox box;
    EXPECT_TRUE(CreateFolder("C:\\Apps", 5));
    EXPECT_TRUE(fs::is_directory(box.Root() / "C/Apps"));
    EXPECT_TRUE(CreateFolder("c:\\apps", 1));   // exists already
    // With zero attempts nothing is created, yet the call still returns true and shows no box.
    EXPECT_TRUE(CreateFolder("C:\\Never\\Made", 0));
    EXPECT_FALSE(box.Exists("C:\\Never"));
    EXPECT_TRUE(box.Ui.Boxes.empty());

    // The parent "No Parent" does not exist, and only one level is made, so every attempt fails.
    // After the third attempt, exactly one plain box reports the default message followed by the
    // system error text.
    EXPECT_FALSE(CreateFolder("C:\\No Parent\\Tool", 3));
    ASSERT_EQ(box.Ui.Boxes.size(), 1u);
    EXPECT_TRUE(box.Ui.Boxes[0].Plain);
    EXPECT_EQ(box.Ui.Boxes[0].Text, "Can not create C:\\No Parent\\Tool directory.\nNo such file or directory");

    // A path that cannot be mapped fails the same way and creates nothing outside.
    EXPECT_FALSE(CreateFolder("C:\\..\\escape", 1));
    // A ".." that climbs above the drive maps to no sandbox path. This check confirms nothing
    // appeared beside the sandbox root either.
    EXPECT_FALSE(fs::exists(box.Root() / "escape"));

    // With a language file: its text with the folder at the mark, under its error caption.
    box.Write("C:\\Windows\\MultiLanguage.ini", "[S_FormMessageCanNot...]\nString=Kann ^ nicht anlegen.\n"
                                                "[S_FormMessageError]\nString=Fehler\n");
    // Setting both globals switches the failure message to the language file's entry. The folder
    // goes in at its "^", and the caption is taken from its error section.
    SelectedLanguage = "German";
    LanguageFile = std::make_unique<TIniFile>(box.Host("C:\\Windows\\MultiLanguage.ini").string());
    EXPECT_FALSE(CreateFolder("C:\\x\\y", 5));
    // The escaping path's failure added the second box, so the language-file box is the third.
    ASSERT_EQ(box.Ui.Boxes.size(), 3u);
    EXPECT_EQ(box.Ui.Boxes[2].Text, "Kann C:\\x\\y nicht anlegen.\nNo such file or directory");
    EXPECT_EQ(box.Ui.Boxes[2].Caption, "Fehler");
    // Language-file boxes are not plain: they carry the OK button and stop-icon flags.
    EXPECT_EQ(box.Ui.Boxes[2].Flags, Box::Ok | Box::IconStop);
}

TEST(HelpersTest, DeleteFolderTreeStaysInsideTheTreeAndSparesTheTopFolders)
{
    SetupSandbox box;
    const std::string menu = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
    box.Write(menu + "\\Tool\\Tool.lnk", "link");
    box.Write(menu + "\\Tool\\Sub\\Help.lnk", "link");
    box.Write(menu + "\\Other\\Keep.lnk", "keep");
    fs::path outsideFile = box.Outside() / "precious.txt";
    WriteHostFile(outsideFile, "precious");
    // Both links inside the tree point out of the sandbox. Deleting the tree must remove the links
    // themselves and leave their targets intact.
    fs::create_directory_symlink(box.Outside(), box.Host(menu + "\\Tool\\OutLink"));
    fs::create_symlink(outsideFile, box.Host(menu + "\\Tool\\FileLink"));

    // "tool" in lower case still removes folder "Tool", so the path match ignores case.
    EXPECT_TRUE(DeleteFolderTree(menu + "\\tool"));
    EXPECT_FALSE(box.Exists(menu + "\\Tool"));
    EXPECT_EQ(ReadHostFile(outsideFile), "precious");   // links were removed, not followed
    EXPECT_TRUE(box.Exists(menu + "\\Other\\Keep.lnk"));

    // Top folders, an empty name and paths out of the sandbox are left alone.
    for (const std::string& spared : {menu, menu + "\\", std::string("C:\\"), std::string(""),
                                      std::string("C:\\ProgramData"), std::string("C:\\..\\outside")})
        EXPECT_TRUE(DeleteFolderTree(spared)) << spared;
    // Every spared call returned true, yet the sibling folder's link and the outside file are
    // still present.
    EXPECT_TRUE(box.Exists(menu + "\\Other\\Keep.lnk"));
    EXPECT_TRUE(fs::exists(outsideFile));

    // A link standing in for the folder itself is not followed either.
    fs::create_directory_symlink(box.Outside(), box.Host("C:\\Linked"));
    // The top-level link is removed or skipped without following it, so the outside file survives.
    EXPECT_TRUE(DeleteFolderTree("C:\\Linked"));
    EXPECT_TRUE(fs::exists(outsideFile));
    // A folder that does not exist also counts as success.
    EXPECT_TRUE(DeleteFolderTree("C:\\Missing\\Folder"));
}

// The cases show what IsSafeRelativePath accepts: either separator, and components that are
// non-empty and not "." or "..". It rejects a drive, a leading root, a colon, a tab, and doubled
// or trailing separators. IsPlainName holds only for a single component such as "Tool.exe".
TEST(HelpersTest, PathsFromFilesMustStayWhereTheyArePut)
{
    struct Case {
        const char* path;
        bool relative, plain;
    } cases[] = {
        {"Tool.exe", true, true},
        {"Help\\Tool.chm", true, false},
        {"Sub Folder/File Name.txt", true, false},
        {"..", false, false},
        {"..\\x", false, false},
        {"a\\..\\..\\x", false, false},
        {".", false, false},
        {"a\\.\\b", false, false},
        {"C:\\x", false, false},
        {"C:x", false, false},
        {"\\x", false, false},
        {"/etc/passwd", false, false},
        {"a\\\\b", false, false},
        {"a\\", false, false},
        {"", false, false},
        {"tab\there", false, false},
        {"file.txt:stream", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsSafeRelativePath(c.path), c.relative) << c.path;
        EXPECT_EQ(IsPlainName(c.path), c.plain) << c.path;
    }
}

TEST(SetupPlatformTest, OptionsComeBeforeTheInstallersOwnArguments)
{
    // The helper fixes the package default to "/opt/setup" and the home to "/home/u", leaving only
    // the arguments and the environment root to vary.
    auto parse = [](std::vector<std::string> args, const char* env = nullptr) {
        return ParseSetupOptions(args, "/opt/setup", env, "/home/u");
    };
    SetupOptions plain = parse({});
    // With no options and no environment value, the root is derived under the home folder, and the
    // package falls back to the given default.
    EXPECT_EQ(plain.Root, "/home/u/.local/share/calivo/setup-root");
    EXPECT_EQ(plain.Package, "/opt/setup");
    EXPECT_TRUE(plain.Arguments.empty());
    // An environment root takes precedence over the home-derived default.
    EXPECT_EQ(parse({}, "/srv/root").Root, "/srv/root");

    // The leading --root= and --package= options are consumed, and the rest pass through in order.
    SetupOptions child = parse({"--root=/r", "--package=/p", "1234", "3", "1"});
    EXPECT_EQ(child.Error, "");
    EXPECT_EQ(child.Root, "/r");
    EXPECT_EQ(child.Package, "/p");
    EXPECT_EQ(child.Arguments, (std::vector<std::string>{"1234", "3", "1"}));
    // Only leading options are options.
    EXPECT_EQ(parse({"1234", "--root=/r"}).Arguments, (std::vector<std::string>{"1234", "--root=/r"}));
    EXPECT_NE(parse({"--bogus"}).Error, "");
    EXPECT_NE(parse({"--root="}).Error, "");
    // With neither an environment root nor a home folder, no root can be derived, so Error is set.
    EXPECT_NE(ParseSetupOptions({}, "/opt", nullptr, nullptr).Error, "");
    // --help needs no root: it asks for the usage alone.
    const SetupOptions help = ParseSetupOptions({"--help"}, "/opt", nullptr, nullptr);
    EXPECT_TRUE(help.Help);
    EXPECT_EQ(help.Error, "");
}

TEST(SetupPlatformTest, BuildsTheSandboxAndInstallsItsServices)
{
    SetupSandbox scratch;   // only for a temporary folder
    SetupOptions o;
    o.Root = scratch.Outside() / "root";
    o.Package = scratch.Package();
    // The marker lets the test prove the package is reachable through InstallerFolder's mapped
    // path after Install().
    WriteHostFile(scratch.Package() / "marker.txt", "m");
    RecordingSetupUi ui;
    {
        SetupPlatform platform(o, &ui);
        ASSERT_TRUE(platform.Ok()) << platform.Error();
        platform.Install();
        EXPECT_EQ(WindowsFolder, "C:\\Windows");
        EXPECT_EQ(SystemFolder, "C:\\Windows\\System32");
        // SetupInfoFolder sits on drive D and keeps a trailing backslash, unlike the Windows
        // folders.
        EXPECT_EQ(SetupInfoFolder, "D:\\SetupInfo\\");
        EXPECT_EQ(ReadHostFile(HostPathOf(InstallerFolder + "marker.txt")), "m");
        // Construction creates the drive tree and a "run" folder beside it under the chosen root.
        EXPECT_TRUE(fs::is_directory(o.Root / "C/Windows/System32"));
        EXPECT_TRUE(fs::is_directory(o.Root / "run"));
        EXPECT_EQ(Services().Ui, &ui);
    }
    EXPECT_EQ(Services().Sandbox, nullptr);   // a platform that goes takes its services along
    o.Package = scratch.Outside() / "no-such-package";
    // A package folder that does not exist makes construction fail, which Ok() reports.
    EXPECT_FALSE(SetupPlatform(o, &ui).Ok());
}

} // namespace
