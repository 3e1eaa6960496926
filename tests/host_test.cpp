// The host seam before anything is installed: a service used that early is
// a fault of the program, reported and ended, never a null dereference.
#include "platform/host.h"

#include <gtest/gtest.h>

namespace {

TEST(HostDeathTest, UsedBeforeInstallingEndsWithAMessage) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(platform::host(), "before the host was installed");
    EXPECT_DEATH(platform::exit_process(0), "before the host was installed");
}

}  // namespace
