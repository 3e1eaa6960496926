/*
 * Prints one console line through a fake host and expects CR LF after it.
 */
#include <gtest/gtest.h>

#include "fake_host.h"
#include "services/console.h"

TEST(Skeleton, RedirectedPrintLineEndsWithCrLf) {
    testing_support::FakeHost fake(0, 0, false, false);
    platform::install_host(fake);
    services::print_line("done.");
    EXPECT_EQ(fake.output, "done.\r\n");
}
