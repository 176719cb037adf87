// A windowed game with sound on an X server of the test's own: it runs to a clean end
// on both back ends (status 0, in the sanitized build too: the leaks of the X, D-Bus and
// GL libraries are theirs), and when the server is killed under it, at start-up or later in its frames,
// it ends as a fatal error that says the display was lost, not as a crash.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/sound_fixtures.h"
#include "fixtures/temp_dir.h"
#include "game_run.h"
#include "private_x_server.h"

namespace {

namespace fs = std::filesystem;

class DisplayGame : public testing::Test {
protected:
    void SetUp() override {
        if (server_.display().empty()) GTEST_SKIP() << "Xvfb did not start";
        const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
        fs::copy(fs::path(VELK_E2E_DIR) / "common", copy_.path(), options);
        fs::copy(fs::path(VELK_E2E_DIR) / "display_game", copy_.path(), options);
        WavSpec spec;
        spec.rate = 11025;
        copy_.Write("data/sounds/hum.wav", MakeWav(spec, TonePcm16(1, 11025, 11025, 440, 0.5)));
    }
    GameExpectation Expect(const std::string& lines) const {
        return ParseExpectation("env SDL_VIDEODRIVER=x11\nenv DISPLAY=" + server_.display() + "\ntime-limit 120\n" +
                                lines);
    }

    PrivateXServer server_;
    TempDir copy_;
};

class CleanEnd : public DisplayGame, public testing::WithParamInterface<bool> {};

// On both back ends: the OpenGL one starts the GL driver too.
TEST_P(CleanEnd, AWindowedGameWithSoundEndsCleanly) {
    copy_.Write("data/frames.txt", "60");
    if (GetParam()) std::ofstream(copy_ / "config.cfg", std::ios::app) << "\nopengl = true\n";
    const GameExpectation expectation =
        Expect("env LIBGL_ALWAYS_SOFTWARE=1\nlog display: running\nlog display: 60 frames\nlog display: destroyed\n"
               "no-log ERROR");
    const GameResult result = RunGame(VELK_EXECUTABLE, copy_.path(), expectation);
    EXPECT_EQ(result.exitStatus, 0) << DescribeGameResult(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << DescribeGameResult(result);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, CleanEnd, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? std::string("OpenGL") : std::string("Software");
});

class DisplayLost : public DisplayGame, public testing::WithParamInterface<double> {};

// Seconds after the game's init has run, window and sound up.
TEST_P(DisplayLost, KillingTheServerIsAFatalErrorNamingTheDisplay) {
    const fs::path log = copy_.path() / "user" / "log.txt";
    const GameExpectation expectation =
        Expect("exit 3\nlog display: running\nline Lost the connection to the display " + server_.display() +
               "\nno-log display: destroyed");
    auto killer = std::async(std::launch::async, [&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ReadWholeFile(log).find("display: running") == std::string::npos &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::duration<double>(GetParam()));
        return server_.Kill();
    });
    const GameResult result = RunGame(VELK_EXECUTABLE, copy_.path(), expectation);
    EXPECT_TRUE(killer.get());
    EXPECT_EQ(result.exitStatus, 3) << DescribeGameResult(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << DescribeGameResult(result);
}

INSTANTIATE_TEST_SUITE_P(After, DisplayLost, testing::Values(0.5, 2.0),
                         [](const testing::TestParamInfo<double>& info) {
                             return info.param < 1 ? std::string("HalfASecond") : std::string("TwoSeconds");
                         });

}  // namespace
