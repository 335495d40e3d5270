// Parameter files on disk: a complete file round-trips byte for byte (padding included), a
// short, missing or unreadable file leaves the table as it was and says why, a long file gives
// its first 160 records.

#include "TempFolder.h"

#include "calivo/common/ParameterFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// A fixed seed gives the same bytes on every run. Each byte keeps the low 8 bits of one 32-bit
// draw.
std::vector<unsigned char> RandomBytes(std::size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::vector<unsigned char> bytes(count);
    for (unsigned char& byte : bytes)
        byte = static_cast<unsigned char>(generator());
    return bytes;
}

// Copies ParameterFileSize bytes straight from the records. This relies on the image's records
// filling exactly that many contiguous bytes, laid out as in the file.
std::vector<unsigned char> BytesOf(const ParameterImage& image)
{
    std::vector<unsigned char> bytes(ParameterFileSize);
    std::memcpy(bytes.data(), image.data(), ParameterFileSize);
    return bytes;
}

// Filling every byte with one value makes any write into the table visible in a byte comparison.
ParameterImage Marked(unsigned char fill)
{
    ParameterImage image;
    std::memset(static_cast<void*>(image.data()), fill, ParameterFileSize);
    return image;
}

// Random bytes must load with Ok status, exact size and no extra bytes. Writing that table back
// must give an identical file.
TEST(ParameterFile, LoadAndSaveRoundTripByteForByte)
{
    TempFolder folder;
    // Arbitrary bytes everywhere, texts without terminators and NaN patterns included.
    const std::vector<unsigned char> original = RandomBytes(ParameterFileSize, 7);
    const auto source = folder.WriteBytes("in.set", original);

    // The zeroed table differs from the random file, so the byte comparison below shows that every
    // byte was really loaded.
    ParameterImage table{};
    const ParameterFileReadResult read = ReadParameterFile(source, table);
    ASSERT_TRUE(read.Ok()) << DescribeParameterFileResult(source, read);
    EXPECT_EQ(ParameterFileSize, read.FileSize);
    EXPECT_EQ(0u, read.ExtraBytes);
    EXPECT_EQ(original, BytesOf(table));

    const auto target = folder / "out.set";
    const ParameterFileWriteResult written = WriteParameterFile(target, table);
    ASSERT_TRUE(written.Written) << written.Detail;
    EXPECT_EQ(original, ReadAllBytes(target));
    // Nothing but the two files: no temporary file is left behind.
    int entries = 0;
    // The folder must hold exactly in.set and out.set; any leftover temporary file would raise the
    // count.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.Path())) ++entries;
    EXPECT_EQ(entries, 2);
}

// Whatever the old file's length and contents, afterwards it holds exactly the image's bytes and
// nothing more.
TEST(ParameterFile, SavingReplacesAnExistingFile)
{
    TempFolder folder;
    const auto target = folder.WriteBytes("set1.set", std::vector<unsigned char>(20000, 0x55));
    const ParameterImage image = Marked(0x11);
    ASSERT_TRUE(WriteParameterFile(target, image).Written);
    EXPECT_EQ(BytesOf(image), ReadAllBytes(target));
}

// Each failure must give its own status, leave every byte of the table unchanged, and produce a
// non-empty description. A file short by even one byte is TooShort, so a partial load never
// happens.
TEST(ParameterFile, FailuresLeaveTheTableAsItWasAndSayWhy)
{
    TempFolder folder;
    struct Case {
        const char* Name;
        std::filesystem::path Path;
        ParameterFileStatus Expected;
    };
    // A folder named like a parameter file exists but cannot be read as one, which keeps
    // Unreadable apart from Missing.
    std::filesystem::create_directory(folder / "a-folder.set");
    const Case cases[] = {
        {"missing", folder / "none.set", ParameterFileStatus::Missing},
        {"folder", folder / "a-folder.set", ParameterFileStatus::Unreadable},
        {"empty", folder.WriteBytes("empty.set", {}), ParameterFileStatus::TooShort},
        {"one record short", folder.WriteBytes("short.set", RandomBytes(ParameterFileSize - 72, 3)),
         ParameterFileStatus::TooShort},
        {"one byte short", folder.WriteBytes("byte.set", RandomBytes(ParameterFileSize - 1, 4)),
         ParameterFileStatus::TooShort},
    };
    for (const Case& c : cases) {
        ParameterImage table = Marked(0x5A);
        const ParameterFileReadResult result = ReadParameterFile(c.Path, table);
        EXPECT_EQ(c.Expected, result.Status) << c.Name;
        // The comparison is against a fresh Marked(0x5A), so the table must be byte-identical to
        // its state before the read.
        EXPECT_EQ(BytesOf(Marked(0x5A)), BytesOf(table)) << c.Name << ": table changed";
        EXPECT_FALSE(DescribeParameterFileResult(c.Path, result).empty());
    }
}

TEST(ParameterFile, LongFileGivesItsFirst160RecordsOnly)
{
    TempFolder folder;
    // The 5000 bytes beyond the records are counted as ExtraBytes and ignored. The description
    // must mention that count.
    const std::vector<unsigned char> bytes = RandomBytes(ParameterFileSize + 5000, 9);
    const auto file = folder.WriteBytes("long.set", bytes);
    ParameterImage table{};
    const ParameterFileReadResult result = ReadParameterFile(file, table);
    ASSERT_TRUE(result.Ok());
    EXPECT_EQ(5000u, result.ExtraBytes);
    EXPECT_EQ(ParameterFileSize + 5000, result.FileSize);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + ParameterFileSize), BytesOf(table));
    EXPECT_NE(std::string::npos, DescribeParameterFileResult(file, result).find("5000"));
}

TEST(ParameterFile, AHugeFileIsSizedWithoutBeingRead)
{
    // A sparse file of more than 4 GiB: only its first block holds data, and nothing behind the
    // records is read, so this costs no time and no disk.
    TempFolder folder;
    const auto file = folder.WriteBytes("huge.set", RandomBytes(ParameterFileSize, 4));
    // (5 << 30) + 3 is 5368709123, above 2^32, so a size held in 32 bits would wrap and the checks
    // below would fail.
    const std::uintmax_t size = (std::uintmax_t{5} << 30) + 3;
    std::filesystem::resize_file(file, size);
    ParameterImage table{};
    const ParameterFileReadResult result = ReadParameterFile(file, table);
    ASSERT_TRUE(result.Ok());
    EXPECT_EQ(size, result.FileSize);
    EXPECT_EQ(size - ParameterFileSize, result.ExtraBytes);
}

TEST(ParameterFile, UnterminatedTextsInAFileReadSafely)
{
    TempFolder folder;
    // With no terminators, each text accessor stops at its field's width: 4 characters for Addr, 9
    // for Name and 2 for Access.
    std::vector<unsigned char> bytes(ParameterFileSize, 'A');  // no NUL anywhere
    const auto file = folder.WriteBytes("nul-free.set", bytes);
    ParameterImage table{};
    ASSERT_TRUE(ReadParameterFile(file, table).Ok());
    EXPECT_EQ("AAAA", table[159].AddrString());
    EXPECT_EQ("AAAAAAAAA", table[159].NameString());
    EXPECT_EQ("AA", table[159].AccessString());
    // A name made only of 'A's is not taken as reserved.
    EXPECT_FALSE(table[0].IsReserved());
}

// A target that cannot be replaced (here a folder of that name) is reported, and the folder
// is left as it was, without a temporary file.
TEST(ParameterFile, AFailedReplaceLeavesNoTraceAndSaysWhy)
{
    TempFolder folder;
    std::filesystem::create_directory(folder / "busy.set");
    // A file inside the folder makes it non-empty, and the checks below show that the folder and
    // its content survive the failed save.
    const auto kept = folder.WriteBytes("busy.set/inside", {1, 2, 3});
    const ParameterFileWriteResult result = WriteParameterFile(folder / "busy.set", Marked(0x22));
    EXPECT_FALSE(result.Written);
    EXPECT_FALSE(result.Detail.empty());
    EXPECT_TRUE(std::filesystem::is_directory(folder / "busy.set"));
    EXPECT_EQ(ReadAllBytes(kept), (std::vector<unsigned char>{1, 2, 3}));
    int entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.Path())) ++entries;
    // Only busy.set remains, so the failed save left no temporary file.
    EXPECT_EQ(entries, 1);
}

TEST(ParameterFile, WriteIntoAMissingFolderReportsFailure)
{
    TempFolder folder;
    // A path under a folder that does not exist must come back as not written, with a reason.
    const ParameterFileWriteResult result = WriteParameterFile(folder / "no-such-folder" / "x.set", ParameterImage{});
    EXPECT_FALSE(result.Written);
    EXPECT_FALSE(result.Detail.empty());
}

}  // namespace
