// Installer languages: the offered list, the guess from the locale, the converted language file,
// message texts and the registry index.
#include <filesystem>

#include <gtest/gtest.h>

#include "SetupSandbox.h"
#include "platform/file/AtomicFile.h"
#include "setup/rules/Languages.h"
#include "setup/rules/MessageTexts.h"
#include "setup/rules/SetupHelpers.h"
#include "setup/rules/SetupState.h"
#include "setup/rules/SharedState.h"

namespace fs = std::filesystem;

namespace {

// This is the folder of the .dat language files under the package's SetupInfo. OfferedLanguages
// and ConvertLanguageFile both take it as their source.
const std::string kLanguageFolder = "D:\\SetupInfo\\SetupLanguage";

void WritePackage(SetupSandbox& box, const std::string& languageList)
{
    // Product.ini names the package ToolPack with SetupTitle Tool. The language list goes into the
    // [LanguageList] section of Tool_Setup.ini.
    box.Write("D:\\SetupInfo\\Product.ini", "[Product]\nPackageName=ToolPack\n[ToolPack]\nSetupTitle=Tool\n");
    box.Write("D:\\SetupInfo\\Tool_Setup.ini", "[LanguageList]\n" + languageList);
    // The language folder is created even when it holds no files, so the offered list is read from
    // the package and not refused for a missing folder.
    fs::create_directories(box.Host(kLanguageFolder));
}

TEST(LanguagesTest, SystemLocaleGivesTheLanguageName)
{
    struct Case {
        unsigned lcid;
        const char* name;
    } cases[] = {{0x0404, "TraditionalChinese"}, {0x0C04, "SimplifiedChinese"}, {0x180C, "French"},
                 {0x040A, "Spanish"},            {0x4C0A, "Spanish"},           {0x500A, "Spanish"},
                 {0x540A, "English"},            {0x0809, "English"},           {0x0816, "Portuguese"},
                 {0x0416, "Brazil Portuguese"},  {0x081D, "Swedish"},           {0x1407, "German"}};
    // Several locale ids give the same name. On failure the trace prints the id in hex, to match
    // the table.
    for (const auto& c : cases) EXPECT_EQ(LanguageNameForLocale(c.lcid), c.name) << std::hex << c.lcid;

    struct Posix {
        const char* name;
        unsigned lcid;
    } posix[] = {{"de_CH.UTF-8", 0x0807}, {"zh_TW.Big5", 0x0404}, {"fr", 0x040C}, {"C", 0x0409},
                 {"es_NI.UTF-8@euro", 0x4C0A}, {"xx_YY", 0x0409}};
    // The codeset after the dot and the modifier after @ are ignored. A bare language such as fr
    // gives one fixed id. An unknown name such as xx_YY gives the same id as C.
    for (const auto& p : posix) EXPECT_EQ(LocaleIdFromPosixName(p.name), p.lcid) << p.name;

    // SetSystemLocaleId overrides the detected locale. Resetting it to nullopt afterwards restores
    // detection, so later tests read the host's locale again.
    SetSystemLocaleId(0x0407);
    EXPECT_EQ(GetSystemLanguageName(), "German");
    SetSystemLocaleId(std::nullopt);

    // LanguageIndex gives the number stored in the registry. A name it does not know, and the
    // selection "0", both give 0.
    EXPECT_EQ(LanguageIndex("Greek"), 19);
    EXPECT_EQ(LanguageIndex("Brazil Portuguese"), 11);
    EXPECT_EQ(LanguageIndex("Vietnamese"), 0);
    EXPECT_EQ(LanguageIndex("0"), 0);
}

TEST(LanguagesTest, OfferedLanguagesAndPreselection)
{
    SetupSandbox box;
    // An entry is offered only when its last field is 1 and its name is a plain file name. The key
    // itself does not matter (z is kept). English is dropped for its 0. Names that climb out of
    // the folder or carry a drive are dropped as well.
    WritePackage(box, "1=English;x;0\n2=German;y;1\nz=TraditionalChinese;1\n"
                      "4=..\\..\\Windows\\evil;1\n5=C:\\abs;1\n6=French;0;1\n");
    EXPECT_EQ(OfferedLanguages(kLanguageFolder),
              (std::vector<std::string>{"German", "TraditionalChinese", "French"}));

    // In a sandbox with no package at all, the list falls back to English alone.
    SetupSandbox bare;
    EXPECT_EQ(OfferedLanguages(kLanguageFolder), (std::vector<std::string>{"English"}));

    using List = std::vector<std::string>;
    // PreselectLanguage returns the index of the system language if it is offered, else of
    // English, else 0. For example, French and English with German as the system language gives 1.
    struct Case {
        List items;
        const char* system;
        int index;
    } cases[] = {
        {{"German"}, "German", 0},
        {{"French", "English", "German"}, "German", 2},
        {{"French", "English"}, "German", 1},
        {{"French", "Thai"}, "German", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(PreselectLanguage(c.items, c.system), c.index) << c.system;
}

TEST(LanguagesTest, AUtf16LanguageFileBecomesTheMessageTexts)
{
    SetupSandbox box;
    WritePackage(box, "1=TraditionalChinese;1\n");
    // The .dat file is UTF-16LE with a byte order mark. The conversion writes its text as
    // MultiLanguage.ini in the Windows folder, replacing the String=old written below.
    auto bytes = Utf16LeWithBom("[S_FormMessageNext]\r\nString=下一步\r\n[S_FormMessageAreYou...]\r\n"
                                "String=確定要離開 ^ 的安裝精靈嗎?\r\n");
    std::string raw(bytes.begin(), bytes.end());
    box.Write(kLanguageFolder + "\\TraditionalChinese.dat", raw);
    box.Write("C:\\Windows\\MultiLanguage.ini", "[S_FormMessageNext]\nString=old\n");

    ASSERT_TRUE(ConvertLanguageFile("TraditionalChinese", kLanguageFolder, WindowsFolder));
    // A successful conversion shows no message box.
    EXPECT_TRUE(box.Ui.Boxes.empty());
    SelectedLanguage = "TraditionalChinese";
    OpenLanguageFile();
    EXPECT_EQ(SetupText("S_FormMessageNext"), "下一步");
    // InsertAtMark puts the product name where the text holds its ^ mark.
    EXPECT_EQ(InsertAtMark(SetupText("S_FormMessageAreYou..."), "Tool"), "確定要離開 Tool 的安裝精靈嗎?");
    EXPECT_EQ(SetupText("S_FormMessageCancel"), "");   // missing from the file: empty, not English
    // An empty value name, or an empty section name, gives an empty string even when the section
    // exists.
    EXPECT_EQ(GetLanguageString("S_FormMessageNext", ""), "");
    EXPECT_EQ(GetLanguageString("", "String"), "");

    // The selection "0" uses the built-in English texts, even though the converted file is still
    // open.
    SelectedLanguage = "0";
    EXPECT_EQ(SetupText("S_FormMessageNext"), "Next");
    EXPECT_EQ(InsertAtMark(SetupText("S_FormMessageAreYou..."), "Tool"),
              "Are you sure you want to exit Installation Wizard for Tool ?(Y/N)");
    // Some texts are halves of one sentence: the first stops before the folder and the second
    // completes it, so a caller joins them.
    EXPECT_EQ(InsertAtMark(SetupText("S_FormMessageTheInstallation3..."), "Tool") + SetupText("S_FormMessageToInstall..."),
              "The Installation Wizard will install Tool in the following folder.");
    // With the language file closed, GetLanguageString has nothing to read and returns empty for a
    // key that was present before.
    LanguageFile.reset();
    EXPECT_EQ(GetLanguageString("S_FormMessageNext", "String"), "");
}

TEST(LanguagesTest, MissingMalformedOrHostileLanguageFilesAreRefused)
{
    SetupSandbox box;
    fs::create_directories(box.Host(kLanguageFolder));
    // Three bytes, a byte order mark plus one byte. This odd length cannot be UTF-16, which is
    // what the expected message reports.
    box.Write(kLanguageFolder + "\\Odd.dat", std::string("\xFF\xFE" "a", 3));
    // This is a well-formed UTF-16 file, but it lies outside the sandbox root and can only be
    // reached through a name that climbs out of the language folder.
    WriteHostFile(box.Outside() / "Evil.dat", std::string("\xFF\xFE" "x\0", 4));
    box.Write("C:\\Windows\\MultiLanguage.ini", "[K]\nString=kept\n");
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {
        {"Missing", "Create *.dat File fail !!"},
        {"..\\..\\..\\outside\\Evil", "Create *.dat File fail !!"},
        {"C:\\Windows\\x", "Create *.dat File fail !!"},
        {"Odd", "The language file Odd.dat cannot be read: not UTF-16 text: odd number of bytes."},
    };
    for (const auto& c : cases) {
        box.Ui.Boxes.clear();
        EXPECT_FALSE(ConvertLanguageFile(c.name, kLanguageFolder, WindowsFolder)) << c.name;
        ASSERT_EQ(box.Ui.Boxes.size(), 1u) << c.name;
        EXPECT_EQ(box.Ui.Boxes[0].Text, c.message);
        EXPECT_EQ(box.Ui.Boxes[0].Caption, "Error");
    }
    // None of the failed conversions touched the existing MultiLanguage.ini.
    EXPECT_EQ(box.Read("C:\\Windows\\MultiLanguage.ini"), "[K]\nString=kept\n");

    box.Write(kLanguageFolder + "\\English.dat", std::string("\xFF\xFE" "x\0", 4));
    box.Ui.Boxes.clear();
    // Here the source file is readable but the output folder does not exist. The failure comes at
    // writing, and the box adds the target path and the system error.
    EXPECT_FALSE(ConvertLanguageFile("English", kLanguageFolder, "C:\\No Such Folder"));
    ASSERT_EQ(box.Ui.Boxes.size(), 1u);
    EXPECT_EQ(box.Ui.Boxes[0].Text, "Create *.ini File fail !!\nC:\\No Such Folder\\MultiLanguage.ini: No such file or directory");
}

TEST(LanguagesTest, TheChoiceIsStoredInTheStateFileAndTheRegistry)
{
    SetupSandbox box;
    const std::string upper = "\\SOFTWARE\\Glyphwork", lower = "\\Software\\Glyphwork";
    StoreLanguageChoice("German", false);   // no language folder: the state file stays untouched
    EXPECT_FALSE(box.Exists("C:\\Windows\\KVFile.ini"));
    // With the flag false, the state file is not created and the shared setting reads "0". Both
    // registry roots still get German's index 6 under the upper-case SOFTWARE key.
    EXPECT_EQ(SharedState::SetLanguage(), "0");
    EXPECT_EQ(box.Registry.QueryValue(RegRoot::CurrentUser, upper, "MultiLanguage")->Number(), 6u);
    EXPECT_EQ(box.Registry.QueryValue(RegRoot::LocalMachine, upper, "MultiLanguage")->Number(), 6u);

    StoreLanguageChoice("Vietnamese", true);
    EXPECT_EQ(SharedState::SetLanguage(), "Vietnamese");
    // Vietnamese has no index, so 0 is stored, while the state file now records the name itself.
    EXPECT_EQ(box.Registry.QueryValue(RegRoot::LocalMachine, upper, "MultiLanguage")->Number(), 0u);

    SelectedLanguage = "Thai";
    // Thai's index 13 is written for the current user only. The local-machine value keeps the 0
    // stored for Vietnamese. The lookups show that key and value names match regardless of case.
    SaveLanguageIndex();
    EXPECT_EQ(box.Registry.QueryValue(RegRoot::CurrentUser, lower, "multilanguage")->Number(), 13u);
    EXPECT_EQ(box.Registry.QueryValue(RegRoot::LocalMachine, lower, "MultiLanguage")->Number(), 0u);
}

// The language values on a disk that fills up at each of their writes in turn: the first that
// fails gives the text of its box (what and why), and nothing after it is written.
TEST(LanguagesTest, AChoiceThatCannotBeStoredSaysWhatAndWhy)
{
    // Clears the injected write failure even when an assertion ends the test early, so later tests
    // write normally.
    struct NoFaultAfter {
        ~NoFaultAfter() { SetNthFileWriteFailureForTests(0); }
    } noFaultAfter;
    const std::string why = ": No space left on device.";
    // The expected texts follow the write order: the state file, then two writes for the
    // current-user value, then two for the local-machine value. Write 6 lies past them all, so
    // that call succeeds with an empty result.
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE("write " + std::to_string(n));
        SetupSandbox box;
        // The sandbox's registry is named by its file, as the other files are by theirs.
        const std::string inRegistry = " in " + (box.Root() / "registry.reg").string() + why;
        const std::string expected[] = {
            "The installer language cannot be recorded in C:\\Windows\\KVFile.ini" + why,
            "The value MultiLanguage of HKEY_CURRENT_USER\\SOFTWARE\\Glyphwork cannot be written to the registry" + inRegistry,
            "The value MultiLanguage of HKEY_CURRENT_USER\\SOFTWARE\\Glyphwork cannot be written to the registry" + inRegistry,
            "The value MultiLanguage of HKEY_LOCAL_MACHINE\\SOFTWARE\\Glyphwork cannot be written to the registry" + inRegistry,
            "The value MultiLanguage of HKEY_LOCAL_MACHINE\\SOFTWARE\\Glyphwork cannot be written to the registry" + inRegistry,
            "",
        };
        // This registry is backed by its own file, so the injected failure hits its saves, and its
        // path appears in the message.
        RegistryStore registry(box.Root() / "registry.reg");
        Services().Registry = &registry;
        SetNthFileWriteFailureForTests(n);
        EXPECT_EQ(StoreLanguageChoice("German", true), expected[n - 1]);
        SetNthFileWriteFailureForTests(0);
        // Reloaded from disk, the local-machine value exists only when every write succeeded. A
        // failure therefore leaves nothing after it stored.
        const RegistryStore saved(box.Root() / "registry.reg");
        EXPECT_EQ(saved.QueryValue(RegRoot::LocalMachine, "SOFTWARE\\Glyphwork", "MultiLanguage").has_value(), n == 6);
        // The first write of SaveLanguageIndex, the current-user value, fails. Its message names
        // the mixed-case Software key that this call uses.
        SetNthFileWriteFailureForTests(1);
        SelectedLanguage = "German";
        EXPECT_EQ(SaveLanguageIndex(),
                  "The value MultiLanguage of HKEY_CURRENT_USER\\Software\\Glyphwork cannot be written to the registry" + inRegistry);
        SetNthFileWriteFailureForTests(0);
        // Points the services back at the sandbox's registry before the local `registry` goes out
        // of scope.
        Services().Registry = &box.Registry;
    }
}

} // namespace
