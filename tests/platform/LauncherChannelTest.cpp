// The message an installer posts to the launcher that started it.
#include <gtest/gtest.h>

#include "CoreTemp.h"
#include "platform/win/LauncherChannel.h"

namespace {

TEST(LauncherChannelTest, ThePostedMessageReachesTheLauncherAndNeverBlocks)
{
    CoreTemp tmp;
    LauncherListener launcher(tmp.Path(), 1234);
    ASSERT_TRUE(launcher.Ok());
    SocketLauncherChannel channel(tmp.Path());
    channel.PostMessage(1234, 0x41E, 20, 0);
    channel.PostMessage(1234, 0x41E, 10, -1);
    EXPECT_EQ(launcher.Receive(5000), (PostedMessage{1234, 0x41E, 20, 0}));
    EXPECT_EQ(launcher.Receive(5000), (PostedMessage{1234, 0x41E, 10, -1}));
    EXPECT_FALSE(launcher.Receive(0));
    // No launcher listening on that handle: the message is lost, the installer goes on.
    channel.PostMessage(99, 0x41E, 10, 0);
    SocketLauncherChannel(tmp / "missing-folder").PostMessage(1234, 0x41E, 10, 0);
    EXPECT_FALSE(launcher.Receive(0));
}

} // namespace
