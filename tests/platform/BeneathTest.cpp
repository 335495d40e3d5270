// Folders opened for writing beneath a confinement root: from the root one part at a time, never
// through a link, whatever the path looked like when it was checked.
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

#include <gtest/gtest.h>

#include "CoreTemp.h"
#include "platform/file/AtomicFile.h"
#include "platform/file/Beneath.h"
#include "platform/win/LauncherChannel.h"

namespace fs = std::filesystem;

namespace {

// The errno of opening `folder` for writing, 0 when it opens, and then the folder opened is the
// one at that path.
int OpenError(const fs::path& folder)
{
    const int fd = OpenFolderForWrite(folder.string());
    if (fd < 0) return errno;
    struct stat opened {}, named {};
    const bool same = ::fstat(fd, &opened) == 0 && ::stat(folder.c_str(), &named) == 0 && opened.st_ino == named.st_ino;
    ::close(fd);
    return same ? 0 : -1;
}

TEST(BeneathTest, ALinkInAnyPartBeneathTheRootIsRefusedAndNothingElse)
{
    CoreTemp tmp;
    const fs::path root = tmp / "root", outside = tmp / "outside";
    fs::create_directories(root / "C/Apps/Tool");
    fs::create_directories(outside / "Tool");
    fs::create_directory_symlink(outside, root / "C/Linked");
    fs::create_directory_symlink(root / "C/Apps", root / "C/Inside");   // a link that stays inside
    fs::create_directory_symlink(outside, tmp / "beside");               // not beneath the root
    std::ofstream(root / "C/file") << "x";
    const WriteConfinement confined(root.string());

    const struct {
        fs::path folder;
        int error;
    } cases[] = {
        {root, 0},
        {root / "C/Apps/Tool", 0},
        {root / "C/Apps/./Tool/", 0},
        {root / "C/Linked", ELOOP},
        {root / "C/Linked/Tool", ELOOP},
        {root / "C/Inside/Tool", ELOOP},
        {root / "C/file", ENOTDIR},
        {root / "C/missing", ENOENT},
        {tmp / "beside/Tool", 0},   // elsewhere, as the system opens it
    };
    for (const auto& c : cases) EXPECT_EQ(OpenError(c.folder), c.error) << c.folder;

    // The writers of the layer take their folders the same way.
    EXPECT_FALSE(WriteFileAtomically((root / "C/Linked/Tool/x.ini").string(), "x").Written);
    std::string error;
    EXPECT_FALSE(CreateFolderChecked((root / "C/Inside/New").string(), &error));
    EXPECT_EQ(error, "a symbolic link stands on the path");
    EXPECT_FALSE(CreateFolderChecked((root / "C/Linked").string(), &error)) << "a link in the folder's own place";
    EXPECT_TRUE(fs::is_empty(outside / "Tool"));
    EXPECT_FALSE(fs::exists(root / "C/Apps/New"));
}

TEST(BeneathTest, ARemovedTreeTakesLinksAsLinks)
{
    CoreTemp tmp;
    const fs::path root = tmp / "root", outside = tmp / "outside";
    fs::create_directories(root / "C/Old/Sub");
    fs::create_directories(outside / "kept");
    std::ofstream(root / "C/Old/Sub/a.txt") << "a";
    std::ofstream(outside / "kept/b.txt") << "b";
    fs::create_directory_symlink(outside / "kept", root / "C/Old/Sub/link");
    fs::create_directory_symlink(outside, root / "C/Gone");
    const WriteConfinement confined(root.string());

    EXPECT_FALSE(RemoveFolderTree((root / "C/Gone").string())) << "a link in the folder's place";
    EXPECT_TRUE(fs::is_symlink(root / "C/Gone"));
    EXPECT_TRUE(RemoveFolderTree((root / "C/Old").string()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "C/Old")));
    EXPECT_TRUE(fs::exists(outside / "kept/b.txt"));
}

// The launcher's folder swapped for a link to another launcher's: the message goes to neither.
// The same where /proc is missing, where the message goes by the socket's name in its folder.
TEST(BeneathTest, TheLaunchersFolderSwappedForALinkGetsNoMessage)
{
    for (const bool proc : {true, false}) {
        SCOPED_TRACE(proc ? "through /proc" : "without /proc");
        SetLauncherProcUnusableForTests(!proc);
        CoreTemp tmp;
        const fs::path root = tmp / "root", elsewhere = tmp / "elsewhere";
        fs::create_directories(root / "run");
        fs::create_directories(elsewhere);
        const WriteConfinement confined(root.string());
        LauncherListener inRoot(root / "run", 77);
        LauncherListener other(elsewhere, 77);
        ASSERT_TRUE(inRoot.Ok() && other.Ok());
        SocketLauncherChannel channel(root / "run");
        channel.PostMessage(77, 0x41E, 20, 0);
        EXPECT_EQ(inRoot.Receive(5000), (PostedMessage{77, 0x41E, 20, 0}));

        fs::rename(root / "run", root / "run.moved");
        fs::create_directory_symlink(elsewhere, root / "run");
        channel.PostMessage(77, 0x41E, 10, 0);
        EXPECT_FALSE(other.Receive(100));
        // A link in the socket's own place is not followed either.
        fs::remove(root / "run");
        fs::create_directories(root / "run");
        fs::create_symlink(SocketLauncherChannel::SocketPath(elsewhere, 77), SocketLauncherChannel::SocketPath(root / "run", 77));
        channel.PostMessage(77, 0x41E, 10, 0);
        EXPECT_FALSE(other.Receive(100));
        EXPECT_FALSE(inRoot.Receive(0));
    }
    SetLauncherProcUnusableForTests(false);
}

} // namespace
