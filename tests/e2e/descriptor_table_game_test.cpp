// The engine reserves its descriptor table before any thread starts: growing a table that
// threads share waits out an RCU grace period, a frame's worth on a loaded machine. A probe
// preloaded into the game reads the table's size when the first thread is made (the sound
// thread, or one of a library's).
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "fixtures/temp_dir.h"
#include "game_run.h"
#include "net/net_manager.h"

namespace {

namespace fs = std::filesystem;

constexpr rlim_t kLimit = 4096;

TEST(DescriptorTable, ReservedForTheRequestBoundBeforeAnyThread) {
#ifdef VELK_SANITIZED
    GTEST_SKIP() << "the sanitizer's runtime must come first among the preloaded libraries";
#endif
    TempDir copy;
    fs::copy(fs::path(VELK_E2E_DIR) / "common", copy.path(), fs::copy_options::recursive);
    std::ofstream(copy / "config.cfg", std::ios::app) << "\ndisable_audio = false\n";
    copy.Write("data/init.lua",
               "function boot() end\nfunction init() log('table: running') end\nfunction update(dt) sys_exit() end\n"
               "function render() end\n");
    const fs::path probe = copy / "first-thread.txt";
    GameExpectation expectation = ParseExpectation("log table: running\nenv LD_PRELOAD=" VELK_FIRST_THREAD_PROBE
                                                   "\nenv VELK_FIRST_THREAD_PROBE=" + probe.string());
    // A limit of the test's own, which start-up cannot raise.
    expectation.beforeStart = [] {
        const rlimit limit{kLimit, kLimit};
        return setrlimit(RLIMIT_NOFILE, &limit) == 0;
    };
    const GameResult result = RunGame(VELK_EXECUTABLE, copy.path(), expectation);
    ASSERT_EQ(result.exitStatus, 0) << DescribeGameResult(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << DescribeGameResult(result);
    const std::string line = ReadWholeFile(probe);
    ASSERT_TRUE(line.starts_with("FDSize:")) << "no thread started, or the probe was not loaded: " << line;
    EXPECT_GE(std::stoul(line.substr(7)), NetManager::DescriptorsAtBound(kLimit)) << line;
}

}  // namespace
