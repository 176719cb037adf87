// The descriptor limit is raised to the hard limit, and what is read back is the soft one.
// The table is reserved at once, as far as the soft limit lets it, and keeps no descriptor.
#include "platform/linux/descriptor_limit.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

// The process's own view of its table: "FDSize" in its status.
std::size_t TableSlots() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("FDSize:")) return std::stoul(line.substr(7));
    return 0;
}

std::size_t OpenDescriptors() {
    const std::filesystem::directory_iterator entries("/proc/self/fd");
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

struct Reservation {
    const char* name;
    rlim_t softLimit;
    std::size_t slots;
    std::size_t slotsAfter;  // at least
};

void PrintTo(const Reservation& reservation, std::ostream* out) { *out << reservation.name; }

// Each failed step ends the child with its own status.
[[noreturn]] void ReserveAndCheck(const Reservation& reservation, rlim_t hardLimit) {
    const rlimit soft{reservation.softLimit, hardLimit};
    if (setrlimit(RLIMIT_NOFILE, &soft) != 0) std::_Exit(1);
    const std::size_t before = TableSlots();
    const std::size_t open = OpenDescriptors();
    if (reservation.slotsAfter > 0 && before >= reservation.slotsAfter) std::_Exit(2);  // it would show nothing
    ReserveDescriptorTable(reservation.slots);
    if (TableSlots() < std::max(before, reservation.slotsAfter)) std::_Exit(3);
    std::_Exit(OpenDescriptors() == open ? 0 : 4);
}

class TableReserved : public testing::TestWithParam<Reservation> {};

// In a child of its own, whose table starts as the test program's.
TEST_P(TableReserved, ToTheSlotsAskedWithinTheSoftLimit) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max < GetParam().softLimit) GTEST_SKIP() << "hard limit below " << GetParam().softLimit;
    EXPECT_EXIT(ReserveAndCheck(GetParam(), limit.rlim_max), testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, TableReserved,
                         testing::Values(Reservation{"WithinTheLimit", 8192, 5000, 5000},
                                         Reservation{"TheWholeLimit", 8192, 8192, 8192},
                                         Reservation{"PastTheLimitNothing", 256, 5000, 0},
                                         Reservation{"NoneNothing", 8192, 0, 0}),
                         [](const testing::TestParamInfo<Reservation>& info) { return std::string(info.param.name); });

}  // namespace
