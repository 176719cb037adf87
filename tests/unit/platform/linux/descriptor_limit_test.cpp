// The descriptor limit is raised to the hard limit, and what is read back is the soft one.
#include "platform/linux/descriptor_limit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

TEST(DescriptorLimit, RaisedFromTheSoftToTheHardLimit) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (saved.rlim_max == RLIM_INFINITY || saved.rlim_max <= 64) GTEST_SKIP() << "no hard limit above 64";
    const rlimit lowered{64, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    EXPECT_EQ(DescriptorLimit(), 64u);
    RaiseDescriptorLimit();
    rlimit raised{};
    getrlimit(RLIMIT_NOFILE, &raised);
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(raised.rlim_cur, saved.rlim_max);
    EXPECT_EQ(raised.rlim_max, saved.rlim_max);
}

}  // namespace
