// The readable model definitions: statements, includes with overrides, errors that name file
// and line, and the default raw register words derived from the values.

#include "TempFolder.h"

#include "calivo/common/ModelDefinition.h"

#include <gtest/gtest.h>

namespace {

// Tests the model-definition loader on files written into a temporary folder: the parsed records,
// includes whose records the model file overrides, the raw default words derived from values, the
// register defaults for family D, and the error messages. ErrorOf runs the loader on one file and
// returns the text of the ModelDefinitionError it throws. A file that loads without error gives an
// empty string, which makes the fragment search fail. Files are loaded either by path or by model
// name and folder, and the name form finds Name.def in that folder.
std::string ErrorOf(const std::filesystem::path& file)
{
    try {
        LoadModelDefinition(file);
    } catch (const ModelDefinitionError& error) {
        return error.what();
    }
    return "";
}

TEST(ModelDefinition, RecordsAndIncludedBaseWithOverrides)
{
    TempFolder folder;
    // Named ranges give bounds that record lines can use by name. A reserved line covering records
    // 3 to 4 defines both, with addresses one below the record number.
    folder.WriteText("base.inc",
                     "range offset -19999 45536   # the usual signed range\n"
                     "range full 0 65536\n"
                     "1 0 SP1 100.0 offset -1999.9 4553.6 RW\n"
                     "2 1 SP2 50.0 offset -1999.9 4553.6 RW\n"
                     "reserved 3-4 full R\n");
    // Record 2 is defined again after the include; this replaces the base line without raising the
    // duplicate-record error.
    const auto file = folder.WriteText("Demo.def",
                                       "# a model\n"
                                       "model Demo\nfamily F\ncode 6250\n"
                                       "include base.inc\n"
                                       "2 1 OUT2 3 full 0 8 RW\n"
                                       "141 140 PROG 62.50 full 0 655.36 R\n");
    const ModelDefinition definition = LoadModelDefinition("Demo", folder.Path());
    EXPECT_EQ("Demo", definition.Model);
    EXPECT_EQ('F', definition.Family);
    EXPECT_EQ(6250, definition.ModelCode);

    const ParameterRecord& sp1 = definition.Records[1];
    EXPECT_EQ("0", sp1.AddrString());
    EXPECT_EQ("SP1", sp1.NameString());
    EXPECT_EQ(100.0, sp1.Value);
    // The range bounds come from the named range offset, while MinValue is the record's own
    // column.
    EXPECT_EQ(-19999.0, sp1.RangeLow);
    EXPECT_EQ(45536.0, sp1.RangeHigh);
    EXPECT_EQ(-1999.9, sp1.MinValue);
    EXPECT_EQ("RW", sp1.AccessString());

    EXPECT_EQ("OUT2", definition.Records[2].NameString());  // the model file overrides its base
    EXPECT_EQ("RESERVED", definition.Records[4].NameString());
    EXPECT_EQ("3", definition.Records[4].AddrString());
    EXPECT_EQ("R", definition.Records[4].AccessString());
    EXPECT_EQ(62.5, definition.Records[141].Value);
    // Records that no line defines stay flagged false and keep a default-constructed record.
    EXPECT_FALSE(definition.Defined[0]);
    EXPECT_FALSE(definition.Defined[5]);
    EXPECT_EQ(ParameterRecord{}.Value, definition.Records[5].Value);
}

TEST(ModelDefinition, RawWordsFollowTheFamilyRules)
{
    TempFolder folder;
    // A:B with A being a selector and B zero is a scaling selector; otherwise it is a low:high
    // range. Words add 19999 to signed values scaled by their written decimals: 100.0 gives 1000 +
    // 19999 = 20999, and 100 gives 100 + 19999 = 20099.
    const auto a = folder.WriteText("a.def",
                                    "model a\nfamily A\ncode 650\n"
                                    "1 0 SP1 100.0 1:0 0 0 RW\n"          // selector 1, one decimal
                                    "2 1 SP2 100 1:0 0 0 RW\n"            // selector 1, no decimal
                                    "3 2 PB 10.0 2:0 0 0 RW\n"            // selector 2
                                    "4 3 O1FT -0.1 -1999.9:4553.6 0 0 RW\n"
                                    "5 4 DATE 3795 0:65535 0 0 R\n"
                                    "6 5 PROG 6.19 0:655.35 0 0 R\n"
                                    "7 6 CODE 1 0:65535 0 0 RW raw=4660\n");
    const ModelDefinition da = LoadModelDefinition(a);
    EXPECT_EQ(20999, da.RawDefaults[1]);
    EXPECT_EQ(20099, da.RawDefaults[2]);
    EXPECT_EQ(100, da.RawDefaults[3]);
    EXPECT_EQ(19998, da.RawDefaults[4]);
    EXPECT_EQ(3795, da.RawDefaults[5]);
    EXPECT_EQ(619, da.RawDefaults[6]);
    EXPECT_EQ(4660, da.RawDefaults[7]);  // an explicit word wins

    // Family C applies the same offset, and 12.5, written with one decimal, becomes 125 even
    // though its range is 0 to 65535.
    const auto c = folder.WriteText("c.def",
                                    "model c\nfamily C\ncode 150\n"
                                    "1 0 SP1 100.0 -19999:45536 0 0 RW\n"
                                    "2 1 O1FT -0.1 -19999:45536 0 0 RW\n"
                                    "3 2 TIME 12.5 0:65535 0 0 RW\n");
    const ModelDefinition dc = LoadModelDefinition(c);
    EXPECT_EQ(20999, dc.RawDefaults[1]);
    EXPECT_EQ(19998, dc.RawDefaults[2]);
    EXPECT_EQ(125, dc.RawDefaults[3]);

    const auto e = folder.WriteText("e.def",
                                    "model e\nfamily E\ncode 3750\n"
                                    "17 16 SPLO -200.0 0:65535 0 0 RW\n"
                                    "2 1 TIME 1.15 0:65535 0 0 RW\n");
    const ModelDefinition de = LoadModelDefinition(e);
    // -200.0 scales to -2000, stored as the 16-bit word 65536 - 2000 = 63536.
    EXPECT_EQ(65536 - 2000, de.RawDefaults[17]);  // two's complement
    EXPECT_EQ(115, de.RawDefaults[2]);
}

TEST(ModelDefinition, FamilyDFollowsItsRegisterImage)
{
    TempFolder folder;
    // In family D the second column is a register number rather than the record minus one, so
    // record 63 sits at register 128.
    const auto file = folder.WriteText("d.def",
                                       "model d\nfamily D\ncode 250\n"
                                       "64 140 PROG 2.50 0:655.35 0 0 R\n"
                                       "63 128 OPTN 0 0:65535 0 0 R\n"
                                       "10 9 INPT 1 0:65535 0 19 RW\n");
    const ModelDefinition definition = LoadModelDefinition(file);
    const std::vector<RegisterDefault> registers = RegisterDefaults(definition);
    // The file lists records 64, 63 and 10, yet the result comes back in ascending order; record
    // and register numbers both ascend here.
    ASSERT_EQ(3u, registers.size());
    EXPECT_EQ(9, registers[0].Register);
    EXPECT_EQ(1, registers[0].Raw);
    EXPECT_EQ(128, registers[1].Register);
    EXPECT_EQ(63, registers[1].Record);
    EXPECT_EQ(140, registers[2].Register);
    EXPECT_EQ(250, registers[2].Raw);
}

TEST(ModelDefinition, ErrorsNameFileAndLine)
{
    TempFolder folder;
    struct Case {
        const char* Text;
        const char* Expected;  // a piece of the message
    };
    // Each fragment that starts with a colon puts the line number right after the file name; in
    // family F, record 5 must carry register 4.
    const Case cases[] = {
        {"model x\nfamily F\ncode 1\n5 7 SP1 1 0:65536 0 0 RW\n", ":4: record 5 must carry register 4"},
        {"model x\nfamily F\ncode 1\n5 4 SP1 1 0:65536 0 0 RW\n5 4 SP2 1 0:65536 0 0 RW\n",
         ":5: record 5 is already defined on line 4"},
        {"model x\nfamily F\ncode 1\n5 4 SP1 1 0:65536 0 0 W\n", ":4: access must be R or RW"},
        {"model x\nfamily F\ncode 1\n160 159 SP1 1 0:65536 0 0 RW\n", ":4: record index must be 0 to 159"},
        {"model x\nfamily F\ncode 1\n5 4 TOOLONGNAME 1 0:65536 0 0 RW\n", "longer than 8 characters"},
        {"model x\nfamily F\ncode 1\n5 4 SP1 1,5 0:65536 0 0 RW\n", ":4: not a number for the value"},
        {"model x\nfamily F\ncode 1\n5 4 SP1 1 wide 0 0 RW\n", ":4: unknown range 'wide'"},
        {"model x\nfamily F\ncode 1\n5 4 SP1 70000 0:65536 0 0 RW\n", ":4: default value '70000' lies outside"},
        {"model x\nfamily A\ncode 1\n5 4 SP1 1 0:0 0 0 RW\n", ":4: empty register range"},
        {"model x\nfamily A\ncode 1\n5 4 SP1 1.0000 1:0 0 0 RW\n", ":4: a value has at most three decimals"},
        {"model x\nfamily F\ncode 1\nbogus 1\n", ":4: unknown statement 'bogus'"},
        {"model x\nfamily Q\ncode 1\n", ":2: family must be one of A to F"},
        {"family F\ncode 1\n", "no 'model' statement"},
        {"model x\nfamily F\ncode 1\ninclude nowhere.inc\n", "nowhere.inc: cannot open"},
        {"model x\nfamily F\ncode 1\ninclude self.def\n", "included from itself"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // The fifteenth case, n == 14, must be written as self.def so that its include names the
        // file itself.
        const std::string name = n == 14 ? "self.def" : "case" + std::to_string(n) + ".def";
        ++n;
        const auto file = folder.WriteText(name, c.Text);
        const std::string error = ErrorOf(file);
        EXPECT_NE(std::string::npos, error.find(c.Expected)) << c.Text << "\n-> " << error;
    }
}

TEST(ModelDefinition, ModelNameMustMatchTheFile)
{
    TempFolder folder;
    // The file exists but declares another model, and Absent has no file at all; both loads must
    // throw.
    folder.WriteText("Quenta.def", "model Morvik\nfamily C\ncode 150\n");
    EXPECT_THROW(LoadModelDefinition("Quenta", folder.Path()), ModelDefinitionError);
    EXPECT_THROW(LoadModelDefinition("Absent", folder.Path()), ModelDefinitionError);
}

}  // namespace
