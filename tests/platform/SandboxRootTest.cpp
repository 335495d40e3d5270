// Windows paths mapped into a sandbox root: drives, case-insensitive lookup, and no way out.
#include <filesystem>

#include <gtest/gtest.h>

#include "CoreTemp.h"
#include "platform/win/SandboxRoot.h"

namespace fs = std::filesystem;

namespace {

TEST(SandboxRootTest, MapsDrivesAndFindsExistingNamesInAnyCase)
{
    CoreTemp tmp;
    fs::create_directories(tmp / "root");
    fs::create_directories(tmp / "medium/SetupInfo");
    SandboxRoot sandbox(tmp / "root");
    // Drive D maps to a folder outside the root. Other letters map under the root by their letter,
    // so E: goes to root/E.
    sandbox.MapDrive('d', tmp / "medium");
    // CreateLayout makes the standard folders, such as C/Users/Public/Desktop checked at the end.
    ASSERT_TRUE(sandbox.CreateLayout());
    tmp.Write("root/C/Windows/KVFile.ini", "x");
    tmp.Write("medium/SetupInfo/Product.ini", "x");

    fs::path root = tmp / "root";
    struct Case {
        const char* windows;
        fs::path host;
    } cases[] = {
        {"C:\\Windows\\KVFile.ini", root / "C/Windows/KVFile.ini"},
        {"c:/WINDOWS/kvfile.INI", root / "C/Windows/KVFile.ini"},             // existing spelling wins
        {"C:\\windows\\New Folder\\a.txt", root / "C/Windows/New Folder/a.txt"},   // new parts as given
        {"C:\\a\\.\\b\\..\\c\\", root / "C/a/c"},
        {"C:", root / "C"},
        {"C:\\", root / "C"},
        {"d:\\setupinfo\\PRODUCT.INI", tmp / "medium/SetupInfo/Product.ini"},
        {"E:\\x", root / "E/x"},
    };
    for (const auto& c : cases) {
        HostPath p = sandbox.ToHost(c.windows);
        ASSERT_TRUE(p.Ok) << c.windows << ": " << p.Error;
        EXPECT_EQ(p.Path, c.host) << c.windows;
    }
    // ToWindows reverses the mapping with an uppercase drive letter. A drive root gives "C:\", and
    // a host path under neither the root nor a mapped drive gives an empty string.
    EXPECT_EQ(sandbox.ToWindows(root / "C/Windows/KVFile.ini"), "C:\\Windows\\KVFile.ini");
    EXPECT_EQ(sandbox.ToWindows(tmp / "medium/SetupInfo"), "D:\\SetupInfo");
    EXPECT_EQ(sandbox.ToWindows(root / "C"), "C:\\");
    EXPECT_EQ(sandbox.ToWindows(tmp.Path()), "");
    EXPECT_EQ(sandbox.ShellFolder(CSIDL_COMMON_PROGRAMS), "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs");
    EXPECT_TRUE(fs::is_directory(root / "C/Users/Public/Desktop"));
}

TEST(SandboxRootTest, RefusesPathsThatLeaveTheirDrive)
{
    CoreTemp tmp;
    fs::create_directories(tmp / "root/C/inside");
    fs::create_directories(tmp / "secret");
    tmp.Write("secret/passwd", "x");
    fs::create_directory_symlink(tmp / "secret", tmp / "root/C/escape");
    fs::create_directory_symlink(tmp / "root/C/inside", tmp / "root/C/alias");
    SandboxRoot sandbox(tmp / "root");

    // The refused paths climb above the drive, or have no drive, a UNC server, a drive-relative
    // part, a stream colon or a non-letter drive. Two are empty or pass through a link that leads
    // out of the drive.
    const char* refused[] = {
        "C:\\..\\secret\\passwd", "C:\\a\\..\\..\\x", "relative\\path", "\\rooted", "\\\\server\\share\\x",
        "C:drive-relative", "C:\\file.txt:stream", "1:\\x", "", "C:\\escape\\passwd", "C:\\escape",
    };
    for (const char* path : refused) {
        HostPath p = sandbox.ToHost(path);
        EXPECT_FALSE(p.Ok) << path;
        // Every refusal carries a reason in Error.
        EXPECT_FALSE(p.Ok || p.Error.empty()) << path;
    }
    // A link that stays inside is followed as the system would.
    EXPECT_TRUE(sandbox.ToHost("C:\\alias\\file").Ok);
}

TEST(SandboxRootTest, ProtectsDriveRootsAndTheLayoutFolders)
{
    CoreTemp tmp;
    SandboxRoot sandbox(tmp.Path());
    struct Case {
        const char* path;
        bool isProtected;
    } cases[] = {
        {"C:\\", true},
        {"C:", true},
        {"", true},
        {"C:\\Windows", true},
        {"c:\\windows\\", true},
        {"C:\\ProgramData", true},   // an ancestor of the Start menu
        {"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs", true},
        {"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\", true},
        {"C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Tool", false},
        {"C:\\Users\\Public\\Desktop\\Tool", false},
        {"C:\\Program Files\\Tool", false},
        {"C:\\Windows\\..", true},
        {"D:\\", true},
    };
    for (const auto& c : cases) EXPECT_EQ(sandbox.IsProtectedFolder(c.path), c.isProtected) << c.path;
}

} // namespace
