// INI files read and written with the Windows profile rules.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "CoreTemp.h"
#include "platform/vcl/IniFiles.h"

namespace {

TEST(IniFileRulesTest, LookupFollowsWindowsProfileRules)
{
    CoreTemp tmp;
    // The file uses CRLF line ends, and the expected values carry no trailing '\r', so "Empty="
    // reads as an empty string and " v " trims to "v".
    auto path = tmp.Write("read.ini", "; comment\r\n"
                                      "[Product]\r\n"
                                      "Title =  \"Calivo Suite\"  \r\n"
                                      "title=second\r\n"
                                      "Version=1.2=beta\r\n"
                                      ";Company=hidden\r\n"
                                      "Quoted='single'\r\n"
                                      "Half=\"open\r\n"
                                      "NoEquals\r\n"
                                      "[product]\r\n"
                                      "Company=late\r\n"
                                      "[ModelNo]\r\n"
                                      "Kilvar=K-100\r\n"
                                      "Empty=\r\n"
                                      "  Spaced Key  = v \r\n");
    TIniFile ini(path.string());
    // Each case names a section, a key and what ReadString must return. The default passed is
    // "dflt", so "dflt" in a case means the entry is not found.
    struct Case {
        const char *section, *key, *expected;
    } cases[] = {
        {"PRODUCT", "TITLE", "Calivo Suite"},   // case-insensitive, trimmed, quotes removed, first wins
        {"Product", "Version", "1.2=beta"},     // value after the first '='
        {"Product", "Company", "dflt"},         // a later section of the same name is not searched
        {"Product", "Quoted", "single"},
        {"Product", "Half", "\"open"},          // one quote alone stays
        {"Product", "NoEquals", "dflt"},
        {"modelno", "kilvar", "K-100"},
        {"ModelNo", "Empty", ""},
        {"ModelNo", "spaced key", "v"},
        {"ModelNo", "Missing", "dflt"},
        {"Nowhere", "Title", "dflt"},
    };
    // Section and key are streamed into the failure message so that a failing row can be
    // identified.
    for (const auto& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), c.expected) << c.section << "/" << c.key;
    // A file that does not exist reads like an empty one: every lookup returns the caller's
    // default.
    EXPECT_EQ(TIniFile((tmp / "missing.ini").string()).ReadString("A", "B", "x"), "x");
    EXPECT_TRUE(ini.SectionExists("MODELNO"));
    EXPECT_FALSE(ini.SectionExists("Model"));
    // An empty value still counts as present. Company sits only in the second [product] section,
    // which lookup never reaches, so it does not exist.
    EXPECT_TRUE(ini.ValueExists("modelno", "EMPTY"));
    EXPECT_FALSE(ini.ValueExists("Product", "Company"));
    // Entries come back in file order with the keys cased as written, and the padded key and value
    // trimmed.
    std::vector<std::pair<std::string, std::string>> expected = {
        {"Kilvar", "K-100"}, {"Empty", ""}, {"Spaced Key", "v"}};
    EXPECT_EQ(ini.ReadSectionValues("ModelNo"), expected);
    EXPECT_EQ(ini.ReadSection("modelno"), (std::vector<std::string>{"Kilvar", "Empty", "Spaced Key"}));
}

TEST(IniFileRulesTest, IntegersAsTheClassLibraryReadsThem)
{
    CoreTemp tmp;
    // "$1F" and "0x10" are hexadecimal (31 and 16). Trailing junk, a value beyond 32 bits, a blank
    // value and a word all give the default. "$FFFFFFFF" wraps to -1, and spaces around "-7" are
    // accepted.
    auto path = tmp.Write("int.ini", "[N]\nDec=42\nNeg= -7 \nPlus=+5\nDollar=$1F\nHex=0x10\nJunk=12abc\n"
                                     "Big=99999999999\nBlank=\nWord=ten\nFull=$FFFFFFFF\n");
    TIniFile ini(path.string());
    struct Case {
        const char* key;
        int expected;
    } cases[] = {{"Dec", 42},  {"Neg", -7},    {"Plus", 5},   {"Dollar", 31}, {"Hex", 16},     {"Junk", -99},
                 {"Big", -99}, {"Blank", -99}, {"Word", -99}, {"Full", -1},   {"Missing", -99}};
    // The lowercase "n" still finds [N], since section lookup ignores case.
    for (const auto& c : cases) EXPECT_EQ(ini.ReadInteger("n", c.key, -99), c.expected) << c.key;
}

TEST(IniFileRulesTest, WritesGoStraightToTheFileAndKeepOtherEntries)
{
    CoreTemp tmp;
    // LF line ends, with a blank line separating the sections. The expected text below keeps both.
    auto path = tmp.Write("write.ini", "[Modbus_RS232]\nDevice=/dev/ttyS0\n\n[Other]\nA=1\n; note\n");
    TIniFile ini(path.string());
    // The existing line is replaced in place and keeps the file's spelling "Device", not the
    // caller's "device". "B" is appended after the comment at the end of [Other], and [New] is
    // appended after a blank line.
    ASSERT_TRUE(ini.WriteString("modbus_rs232", "device", "/dev/pts/7"));
    ASSERT_TRUE(ini.WriteString("Other", "B", "2"));
    ASSERT_TRUE(ini.WriteString("New", "Key", "v"));
    ASSERT_TRUE(ini.WriteInteger("New", "Count", -3));
    // The file keeps its own line ends.
    EXPECT_EQ(CoreTemp::Read(path), "[Modbus_RS232]\nDevice=/dev/pts/7\n\n[Other]\nA=1\n; note\nB=2\n"
                                    "\n[New]\nKey=v\nCount=-3\n");

    // Deleting a key or section that is not there still reports success.
    ASSERT_TRUE(ini.DeleteKey("OTHER", "a"));
    ASSERT_TRUE(ini.DeleteKey("Other", "NotThere"));
    ASSERT_TRUE(ini.EraseSection("modbus_rs232"));
    ASSERT_TRUE(ini.EraseSection("Nowhere"));
    // A fresh reader is built so the checks see only what reached the file.
    TIniFile again(path.string());
    EXPECT_FALSE(again.ValueExists("Other", "A"));
    EXPECT_EQ(again.ReadString("Other", "B", ""), "2");
    EXPECT_FALSE(again.SectionExists("Modbus_RS232"));
    EXPECT_EQ(again.ReadInteger("New", "Count", 0), -3);
    // Nothing but the file itself is left in the folder: the temporary files were renamed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.Path()), {}), 1);
}

// An entry is written only when it can be found again as it was written; any other is refused,
// said so, and leaves the file as it was.
TEST(IniFileRulesTest, EntriesAreStoredOnlyWhenTheyReadBack)
{
    // Names padded with spaces or tabs, keys holding '=', sections holding ']' and line breaks are
    // refused. Inner tabs and semicolons pass. A key "[K" passes with "v" but not with "v]",
    // because the line "[K=v]" would begin and end with brackets like a section header.
    struct Case {
        const char *section, *key, *value;
        bool stored;
    } cases[] = {
        {"A", "K", "two\nlines", false}, {"A", "K=X", "v", false},  {"A]", "K", "v", false},
        {"A\r", "K", "v", false},        {"A", " ", "v", false},    {"A", " K", "v", false},
        {"A", "K ", "v", false},         {"A", "\tK", "v", false},  {"A", "K\t", "v", false},
        {" A", "K", "v", false},         {"A ", "K", "v", false},   {"\tA", "K", "v", false},
        {"A\t", "K", "v", false},        {"A", ";K", "v", false},   {"A", "[K]", "v", false},
        {"A", "[K", "v]", false},
        {"A", "K;L", "v", true},         {"A", "K\tL", "v", true},  {"A\tB", "K", "v", true},
        {";A", "K", "v", true},          {"[A", "K", "v", true},    {"A", "[K", "v", true},
        {"A", "K]", "v", true},          {"A", "K", "[v]", true},   {"A", "K", ";v", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("[") + c.section + "] " + c.key + "=" + c.value);
        // A new folder and file for each case, so a refused write can be compared with the
        // untouched original.
        CoreTemp tmp;
        const auto path = tmp.Write("names.ini", "[A]\nOld=1\n");
        TIniFile ini(path.string());
        EXPECT_EQ(ini.WriteString(c.section, c.key, c.value), c.stored);
        // LastError is empty exactly when the write was stored.
        EXPECT_EQ(ini.LastError().empty(), c.stored);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), c.stored ? c.value : "dflt");
        // The entry already in [A] survives whether or not the write was stored.
        EXPECT_EQ(ini.ReadString("A", "Old", ""), "1");
        if (!c.stored) {
            EXPECT_EQ(CoreTemp::Read(path), "[A]\nOld=1\n");
        }
    }
}

// The rule for names that callers check before they write anything: a name passes exactly when
// the writer stores it and reads it back, as a key whatever its value, or as a section name.
TEST(IniFileRulesTest, TheNameRuleIsTheWritersRule)
{
    // The list includes the empty name and a name of spaces only.
    const char* names[] = {"K", "K;L", "K\tL", "K]", "\"K\"", "'K'", "A=B", "=K", ";K", "[K", "[K]", " K", "K ", "\tK",
                           "", " ", "K\nL", "K\r", "A]B", "]", "[A"};
    for (const char* name : names) {
        SCOPED_TRACE(std::string("name \"") + name + "\"");
        bool asKey = true;
        // Each name is tried with two values. A name stored with "v" but not with "x]" (such as
        // "[K", which would give "[K=x]") fails the key rule.
        for (const char* value : {"v", "x]"}) {
            CoreTemp tmp;
            TIniFile ini(tmp.Write("names.ini", "[A]\nOld=1\n").string());
            // asKey stays true only while every write is stored and reads back unchanged.
            asKey &= ini.WriteString("A", name, value) && ini.ReadString("A", name, "dflt") == value;
        }
        // UnstorableKey returns nullptr for an acceptable name and a reason text otherwise, as the
        // last two checks show.
        EXPECT_EQ(TIniFile::UnstorableKey(name) == nullptr, asKey);
        CoreTemp tmp;
        TIniFile ini(tmp.Write("names.ini", "[A]\nOld=1\n").string());
        const bool asSection = ini.WriteString(name, "K", "v") && ini.ReadString(name, "K", "dflt") == "v";
        EXPECT_EQ(TIniFile::UnstorableSection(name) == nullptr, asSection);
    }
    EXPECT_STREQ(TIniFile::UnstorableKey("Wid=get"), "an INI key cannot hold '='");
    EXPECT_STREQ(TIniFile::UnstorableSection("Wid]get"), "an INI section name cannot hold ']'");
}

TEST(IniFileRulesTest, RefusedWritesLeaveTheFileAsItWas)
{
    CoreTemp tmp;
    auto path = tmp.Write("keep.ini", "[A]\nK=1\n");
    TIniFile ini(path.string());
    // One refused entry refuses the whole batch.
    EXPECT_FALSE(ini.WriteStrings("A", {{"Good", "2"}, {" Bad", "3"}}));
    EXPECT_EQ(CoreTemp::Read(path), "[A]\nK=1\n");

    // The path lies in a folder that does not exist, so the write fails and leaves a reason in
    // LastError.
    TIniFile nowhere((tmp / "no-such-folder" / "x.ini").string());
    EXPECT_FALSE(nowhere.WriteString("A", "B", "C"));
    EXPECT_FALSE(nowhere.LastError().empty());
    // An empty path is refused as well.
    EXPECT_FALSE(TIniFile("").WriteString("A", "B", "C"));
}

} // namespace
