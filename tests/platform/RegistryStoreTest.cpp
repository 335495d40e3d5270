// The file-backed registry: typed values, case-insensitive names, the file as the truth.
#include <filesystem>

#include <gtest/gtest.h>

#include "CoreTemp.h"
#include "platform/file/AtomicFile.h"
#include "platform/win/RegistryStore.h"

namespace {

// A key path with a leading backslash; the saved headers show it without one, and the reload below
// finds it even in other case with a trailing backslash.
const char* const kUninstall = "\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool";

TEST(RegistryStoreTest, TypedValuesSurviveTheFileAndNamesIgnoreCase)
{
    CoreTemp tmp;
    auto file = tmp / "registry.reg";
    {
        RegistryStore store(file);
        TRegistry reg(store);
        reg.RootKey = RegRoot::LocalMachine;
        // Opening without the create flag fails because the key does not exist yet. Opening with
        // it creates the key and each missing parent, which is why the file gets a header for
        // every ancestor from Software down.
        ASSERT_FALSE(reg.OpenKey(kUninstall, false));
        ASSERT_TRUE(reg.OpenKey(kUninstall, true));
        // The quotes and backslash here need escaping in the file. This value is overwritten two
        // lines on, so its quoting is checked by the separate quoted store below.
        ASSERT_TRUE(reg.WriteString("DisplayName", "Tool \"1.0\" C:\\x"));
        // -2 as a 32-bit unsigned number is 0xFFFFFFFE, so the file shows dword:fffffffe and a
        // reload's Number() gives 0xFFFFFFFEu.
        ASSERT_TRUE(reg.WriteInteger("Count", -2));
        // Binary data is written as hex(3) with two lowercase digits per byte: 0xFE shows as fe.
        ASSERT_TRUE(reg.WriteBinaryData("Blob", {0, 1, 0xFE}));
        ASSERT_TRUE(reg.WriteExpandString("Path", "%WINDIR%"));
        // A value built from raw bytes keeps the type it is given, here REG_MULTI_SZ, and is saved
        // as hex(7).
        ASSERT_TRUE(reg.WriteValue("List", RegValue::Binary({'a', 0, 'b', 0, 0}, REG_MULTI_SZ)));
        // The empty name is the key's default value. It is written as @ and, in the expected file,
        // comes after the named values.
        ASSERT_TRUE(reg.WriteString("", "default"));
        // Names compare without case, so this replaces DisplayName's text. The file keeps the
        // first spelling and the value's first position.
        ASSERT_TRUE(reg.WriteString("displayname", "Tool 2"));   // same value, other spelling
        reg.CloseKey();
        // After CloseKey there is no current key, so the write fails and nothing named Closed
        // reaches the file.
        EXPECT_FALSE(reg.WriteString("Closed", "x"));
    }
    // The file is read after the store and its TRegistry are gone. A comment line heads it, and
    // each key is a blank line plus its bracketed header.
    EXPECT_EQ(CoreTemp::Read(file),
              "; registry of the installer sandbox\n"
              "\n[HKEY_LOCAL_MACHINE\\Software]\n"
              "\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft]\n"
              "\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows]\n"
              "\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion]\n"
              "\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall]\n"
              "\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tool]\n"
              "\"DisplayName\"=\"Tool 2\"\n"
              "\"Count\"=dword:fffffffe\n"
              "\"Blob\"=hex(3):00,01,fe\n"
              "\"Path\"=hex(2):25,57,49,4e,44,49,52,25,00\n"
              "\"List\"=hex(7):61,00,62,00,00\n"
              "@=\"default\"\n");

    RegistryStore again(file);
    // An empty LoadError means the reloaded file parsed.
    ASSERT_EQ(again.LoadError(), "");
    const std::string key = "\\SOFTWARE\\microsoft\\Windows\\CurrentVersion\\UNINSTALL\\tool\\";
    EXPECT_EQ(again.QueryValue(RegRoot::LocalMachine, key, "DISPLAYNAME")->Text(), "Tool 2");
    EXPECT_EQ(again.QueryValue(RegRoot::LocalMachine, key, "count")->Number(), 0xFFFFFFFEu);
    EXPECT_EQ(again.QueryValue(RegRoot::LocalMachine, key, "Blob")->Data, (std::vector<uint8_t>{0, 1, 0xFE}));
    EXPECT_EQ(again.QueryValue(RegRoot::LocalMachine, key, "path")->Type, REG_EXPAND_SZ);
    EXPECT_EQ(again.QueryValue(RegRoot::LocalMachine, key, "")->Text(), "default");
    // The same path under another root is a different key, so the query finds nothing.
    EXPECT_FALSE(again.QueryValue(RegRoot::CurrentUser, key, "DisplayName"));
    // The reloaded store's Text() matches the file byte for byte.
    EXPECT_EQ(again.Text(), CoreTemp::Read(file));

    // A string with a quote and backslash written by a value round-trips through the quoting.
    RegistryStore quoted(tmp / "q.reg");
    ASSERT_TRUE(quoted.CreateKey(RegRoot::CurrentUser, "K"));
    ASSERT_TRUE(quoted.SetValue(RegRoot::CurrentUser, "K", "A \"b\"", RegValue::String("C:\\x \"y\"")));
    // The name and the value both hold quotes and a backslash. Reading through a new store, with
    // the key and the name in other case, checks that escaping on save and unescaping on load undo
    // each other.
    EXPECT_EQ(RegistryStore(tmp / "q.reg").QueryValue(RegRoot::CurrentUser, "k", "a \"B\"")->Text(), "C:\\x \"y\"");

    ASSERT_TRUE(again.DeleteValue(RegRoot::LocalMachine, key, "Blob"));
    // DeleteValue reports whether the value existed, so the second delete of Blob gives false.
    EXPECT_FALSE(again.DeleteValue(RegRoot::LocalMachine, key, "Blob"));
    // Deleting a key takes its whole subtree, Tool included, while the parent Software stays. The
    // fresh stores show the deletion reached the file.
    ASSERT_TRUE(again.DeleteKey(RegRoot::LocalMachine, "Software\\Microsoft"));
    EXPECT_FALSE(RegistryStore(file).KeyExists(RegRoot::LocalMachine, key));
    EXPECT_TRUE(RegistryStore(file).KeyExists(RegRoot::LocalMachine, "Software"));
}

// A change the disk cannot take is reported with the system's reason and taken back: the store
// keeps holding what the file holds, so a later save does not write it after all. A key or
// value refused for its name is no failed write.
TEST(RegistryStoreTest, AChangeThatCannotBeSavedIsReportedAndTakenBack)
{
    struct NoFaultAfter {
        // Resets the injected failure on every exit, a failed ASSERT included, so later writes are
        // not made to fail.
        ~NoFaultAfter() { SetNthFileWriteFailureForTests(0); }
    } noFaultAfter;
    CoreTemp tmp;
    auto file = tmp.Write("registry.reg", "");
    RegistryStore store(file);
    ASSERT_TRUE(store.CreateKey(RegRoot::CurrentUser, "Software\\Glyphwork"));
    const std::string before = CoreTemp::Read(file);
    // From here writes fail, as both changes below show, until the count is set back to 0.
    SetNthFileWriteFailureForTests(1);
    EXPECT_FALSE(store.CreateKey(RegRoot::LocalMachine, kUninstall));
    EXPECT_EQ(store.LastWriteError(), "No space left on device");
    // The key is taken back in memory too, not only kept off the disk.
    EXPECT_FALSE(store.KeyExists(RegRoot::LocalMachine, kUninstall));
    EXPECT_FALSE(store.SetValue(RegRoot::CurrentUser, "Software\\Glyphwork", "MultiLanguage", RegValue::Dword(3)));
    EXPECT_EQ(store.LastWriteError(), "No space left on device");
    EXPECT_FALSE(store.QueryValue(RegRoot::CurrentUser, "Software\\Glyphwork", "MultiLanguage"));
    SetNthFileWriteFailureForTests(0);
    EXPECT_EQ(CoreTemp::Read(file), before);

    // A doubled backslash makes an empty name part, so the key is refused for its name. No write
    // is tried, and LastWriteError no longer holds the earlier reason.
    EXPECT_FALSE(store.CreateKey(RegRoot::CurrentUser, "a\\\\b"));
    EXPECT_EQ(store.LastWriteError(), "");
    ASSERT_TRUE(store.SetValue(RegRoot::CurrentUser, "Software\\Glyphwork", "Other", RegValue::Dword(1)));
    EXPECT_EQ(store.LastWriteError(), "");
    // A later good save writes only what the store holds, so the key whose save failed never
    // reaches the file.
    EXPECT_EQ(CoreTemp::Read(file).find("Uninstall"), std::string::npos) << CoreTemp::Read(file);
}

TEST(RegistryStoreTest, AMalformedFileIsReportedAndNeverOverwritten)
{
    CoreTemp tmp;
    // Each text has one fault: an unknown root, a value before any header, a bad hex digit, an
    // unterminated string, an unclosed header, or a dword shorter than the eight digits the store
    // writes.
    const char* malformed[] = {
        "[HKEY_NOWHERE\\X]\n",
        "\"value outside a key\"=\"x\"\n",
        "[HKEY_CURRENT_USER\\X]\n\"A\"=hex(3):0g\n",
        "[HKEY_CURRENT_USER\\X]\n\"A\"=\"unterminated\n",
        "[HKEY_CURRENT_USER\\X\n",
        "[HKEY_CURRENT_USER\\X]\n\"A\"=dword:12\n",
    };
    for (const char* text : malformed) {
        auto file = tmp.Write("bad.reg", text);
        RegistryStore store(file);
        EXPECT_NE(store.LoadError(), "") << text;
        // A load error blocks every change, so the broken file is never replaced by a rewrite of
        // what was parsed.
        EXPECT_FALSE(store.CreateKey(RegRoot::CurrentUser, "New")) << text;
        EXPECT_EQ(CoreTemp::Read(file), text);
    }
    // A store built without a file still refuses names with an empty part, a line break or
    // brackets.
    RegistryStore memory;
    for (const char* bad : {"a\\\\b", "a\nb", "x[y]"}) EXPECT_FALSE(memory.CreateKey(RegRoot::CurrentUser, bad)) << bad;
}

// A registry file that is a folder or a link is refused unread and never written: the link still
// leads where it did, and the file it leads to keeps its bytes.
TEST(RegistryStoreTest, AFolderOrALinkInPlaceOfTheFileIsRefused)
{
    CoreTemp tmp;
    const std::string elsewhere = "[HKEY_CURRENT_USER\\Elsewhere]\n";
    auto target = tmp.Write("elsewhere.reg", elsewhere);
    std::filesystem::create_directories(tmp / "folder.reg");
    std::filesystem::create_symlink(target, tmp / "link.reg");
    // The three cases are a folder, a link to a real registry file, and a link to nothing.
    std::filesystem::create_symlink(tmp / "missing.reg", tmp / "dangling.reg");
    struct Case {
        const char* name;
        const char* error;
    } cases[] = {{"folder.reg", " is a folder"}, {"link.reg", " is a link"}, {"dangling.reg", " is a link"}};
    for (const Case& c : cases) {
        RegistryStore store(tmp / c.name);
        // The error is the path followed by what it turned out to be.
        EXPECT_EQ(store.LoadError(), (tmp / c.name).string() + c.error);
        // The link is not followed, so the key in its target stays unseen.
        EXPECT_FALSE(store.KeyExists(RegRoot::CurrentUser, "Elsewhere")) << c.name;
        EXPECT_FALSE(store.CreateKey(RegRoot::CurrentUser, "New")) << c.name;
    }
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "folder.reg"));
    EXPECT_TRUE(std::filesystem::is_symlink(tmp / "link.reg"));
    EXPECT_FALSE(std::filesystem::exists(tmp / "missing.reg"));
    EXPECT_EQ(CoreTemp::Read(target), elsewhere);
}

} // namespace
