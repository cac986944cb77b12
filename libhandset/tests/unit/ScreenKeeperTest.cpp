// The keep-awake helper without a system bus: it starts and stops once,
// says once that it cannot hold the computer awake, and carries on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "handset/ScreenKeeper.h"

namespace {

size_t Count(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        n++;
    return n;
}

TEST(ScreenKeeperTest, WithoutSystemBusStartsOnceAndWarnsOnce)
{
    setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/handset-test-bus", 1);
    ScreenKeeper *keeper = ScreenKeeper::sharedInstance();
    ASSERT_EQ(keeper, ScreenKeeper::sharedInstance());

    testing::internal::CaptureStdout();
    keeper->Start();
    keeper->Start();
    EXPECT_TRUE(keeper->InStartStatus());
    keeper->Stop();
    EXPECT_FALSE(keeper->InStartStatus());
    keeper->Start(); /* a second scan: no second warning */
    EXPECT_TRUE(keeper->InStartStatus());
    keeper->Stop();
    keeper->Stop();
    EXPECT_FALSE(keeper->InStartStatus());
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(Count(printed, "no system bus"), 1u) << printed;
}

} // namespace
