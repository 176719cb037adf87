// A windowed game with sound on an X server of the test's own: it runs to a clean end
// on both back ends (status 0, in the sanitized build too: the leaks of the X, D-Bus and
// GL libraries are theirs), and when the server is killed under it, at any moment, it
// ends as one fatal error that says the display was lost: during SDL's start-up, while
// the OpenGL window and context are made (where the GL driver may crash on the dead
// connection), later in its frames, and under an open script message box (whose child
// process must not report it too, nor the script go on past the box). A start with no
// server to show it, its driver not named, and a window that another client destroys
// end as fatal errors too.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/sound_fixtures.h"
#include "fixtures/temp_dir.h"
#include "game_run.h"
#include "private_x_server.h"
#include "x_window.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kTitle = "Velk Display Game";

#ifdef VELK_SANITIZED
constexpr std::chrono::seconds kQuickEnd{6};
#else
constexpr std::chrono::seconds kQuickEnd{2};
#endif

void CopyDisplayGame(const TempDir& copy) {
    const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    fs::copy(fs::path(VELK_E2E_DIR) / "common", copy.path(), options);
    fs::copy(fs::path(VELK_E2E_DIR) / "display_game", copy.path(), options);
    WavSpec spec;
    spec.rate = 11025;
    copy.Write("data/sounds/hum.wav", MakeWav(spec, TonePcm16(1, 11025, 11025, 440, 0.5)));
}

GameExpectation ExpectOn(const PrivateXServer& server, const std::string& lines) {
    return ParseExpectation("env SDL_VIDEODRIVER=x11\nenv DISPLAY=" + server.display() + "\ntime-limit 120\n" + lines);
}

// Does `action` `delay` after the game's log has a line containing `text`.
std::future<bool> AfterLine(const fs::path& log, const std::string& text, std::chrono::duration<double> delay,
                            std::chrono::milliseconds poll, std::function<bool()> action) {
    return std::async(std::launch::async, [log, text, delay, poll, action = std::move(action)] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ReadWholeFile(log).find(text) == std::string::npos && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(poll);
        std::this_thread::sleep_for(delay);
        return action();
    });
}

std::future<bool> KillAfterLine(PrivateXServer& server, const fs::path& log, const std::string& text,
                                std::chrono::duration<double> delay, std::chrono::milliseconds poll) {
    return AfterLine(log, text, delay, poll, [&server] { return server.Kill(); });
}

class DisplayGame : public testing::Test {
protected:
    void SetUp() override {
        if (server_.display().empty()) GTEST_SKIP() << "Xvfb did not start";
        CopyDisplayGame(copy_);
    }
    GameExpectation Expect(const std::string& lines) const { return ExpectOn(server_, lines); }

    PrivateXServer server_;
    TempDir copy_;
};

void UseOpenGL(const TempDir& copy, bool opengl) {
    if (opengl) std::ofstream(copy / "config.cfg", std::ios::app) << "\nopengl = true\n";
}

std::string BackEndName(const testing::TestParamInfo<bool>& info) {
    return info.param ? std::string("OpenGL") : std::string("Software");
}

class CleanEnd : public DisplayGame, public testing::WithParamInterface<bool> {};

// On both back ends: the OpenGL one starts the GL driver too.
TEST_P(CleanEnd, AWindowedGameWithSoundEndsCleanly) {
    copy_.Write("data/frames.txt", "60");
    UseOpenGL(copy_, GetParam());
    const GameExpectation expectation =
        Expect("env LIBGL_ALWAYS_SOFTWARE=1\nlog display: running\nlog display: 60 frames\nlog display: destroyed\n"
               "no-log ERROR");
    const GameResult result = RunGame(VELK_EXECUTABLE, copy_.path(), expectation);
    EXPECT_EQ(result.exitStatus, 0) << DescribeGameResult(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << DescribeGameResult(result);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, CleanEnd, testing::Bool(), BackEndName);

class WindowDestroyed : public DisplayGame, public testing::WithParamInterface<bool> {};

// Another client destroys the game's window (xdotool's windowclose): the X errors that its
// next requests bring end the game as one fatal error, which names the first of them.
TEST_P(WindowDestroyed, IsAFatalErrorLoggedOnce) {
    UseOpenGL(copy_, GetParam());
    const GameExpectation expectation = Expect("env LIBGL_ALWAYS_SOFTWARE=1\nexit 3\nlog display: running\n"
                                               "log X error Bad\nno-log display: destroyed");
    const std::string destroy = "export DISPLAY=" + server_.display() + "; " + FindWindowScript(kTitle) +
                                " && xdotool windowclose $id";
    auto destroyer = AfterLine(copy_.path() / "user" / "log.txt", "display: running", std::chrono::seconds(0),
                               std::chrono::milliseconds(10), [&destroy] { return std::system(destroy.c_str()) == 0; });
    const GameResult result = RunGame(VELK_EXECUTABLE, copy_.path(), expectation);
    EXPECT_TRUE(destroyer.get()) << "the window was not destroyed";
    EXPECT_EQ(result.exitStatus, 3) << DescribeGameResult(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << DescribeGameResult(result);
    std::size_t reported = 0;
    for (std::size_t p = result.log.find("X error"); p != std::string::npos; p = result.log.find("X error", p + 1))
        ++reported;
    EXPECT_EQ(reported, 1u) << DescribeGameResult(result);
}

INSTANTIATE_TEST_SUITE_P(BackEnds, WindowDestroyed, testing::Bool(), BackEndName);

// No video driver named and no X server to open: SDL is asked for X alone, so the start
// ends at once as the window's fatal error, never as a game that runs on off-screen.
struct NoDisplayStart {
    const char* name;
    bool opengl;
    const char* display;  // null: no DISPLAY at all
};

void PrintTo(const NoDisplayStart& start, std::ostream* out) { *out << start.name; }

class NoDisplay : public testing::TestWithParam<NoDisplayStart> {};

TEST_P(NoDisplay, TheStartEndsAsTheWindowsFatalError) {
    const NoDisplayStart& start = GetParam();
    TempDir copy;
    CopyDisplayGame(copy);
    UseOpenGL(copy, start.opengl);
    GameExpectation expectation =
        ParseExpectation("exit 3\ntime-limit 10\nline SDL: x11 not available\nline Error - RegisterClassEx\nno-log display: running");
    expectation.beforeStart = [display = start.display] {
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("WAYLAND_DISPLAY");
        return display ? setenv("DISPLAY", display, 1) == 0 : unsetenv("DISPLAY") == 0;
    };
    const auto began = std::chrono::steady_clock::now();
    const GameResult result = RunGame(VELK_EXECUTABLE, copy.path(), expectation);
    const auto took = std::chrono::duration<double>(result.ended - began);
    EXPECT_EQ(result.exitStatus, 3) << DescribeGameResult(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << DescribeGameResult(result);
    EXPECT_LT(took, kQuickEnd) << took.count() << " s";
}

// Display 4093: no test's server takes a number that high.
INSTANTIATE_TEST_SUITE_P(Starts, NoDisplay,
                         testing::Values(NoDisplayStart{"NoServerSoftware", false, ":4093"},
                                         NoDisplayStart{"NoServerOpenGL", true, ":4093"},
                                         NoDisplayStart{"NoDisplaySoftware", false, nullptr},
                                         NoDisplayStart{"NoDisplayOpenGL", true, nullptr}),
                         [](const testing::TestParamInfo<NoDisplayStart>& info) { return std::string(info.param.name); });

class DisplayLost : public DisplayGame, public testing::WithParamInterface<double> {};

// Seconds after the game's init has run, window and sound up.
TEST_P(DisplayLost, KillingTheServerIsAFatalErrorNamingTheDisplay) {
    const fs::path log = copy_.path() / "user" / "log.txt";
    const GameExpectation expectation =
        Expect("exit 3\nlog display: running\nline Lost the connection to the display " + server_.display() +
               "\nno-log display: destroyed");
    auto killer = KillAfterLine(server_, log, "display: running", std::chrono::duration<double>(GetParam()),
                                std::chrono::milliseconds(10));
    const GameResult result = RunGame(VELK_EXECUTABLE, copy_.path(), expectation);
    EXPECT_TRUE(killer.get());
    EXPECT_EQ(result.exitStatus, 3) << DescribeGameResult(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << DescribeGameResult(result);
}

INSTANTIATE_TEST_SUITE_P(After, DisplayLost, testing::Values(0.5, 2.0),
                         [](const testing::TestParamInfo<double>& info) {
                             return info.param < 1 ? std::string("HalfASecond") : std::string("TwoSeconds");
                         });

// A sweep of kills, each on a fresh server and a fresh copy of the game: so many
// milliseconds after a line of the log. Where a kill lands depends on the machine's
// load; every one must end the same way, wherever it hit.
struct KillSweep {
    const char* name;
    bool opengl;
    bool sound;
    bool box;              // the game opens a script message box at its tenth frame
    const char* after;     // the log line the delays count from
    std::vector<int> delaysMs;
};

void PrintTo(const KillSweep& sweep, std::ostream* out) { *out << sweep.name; }

// From just before SDL opens the display to past the window (on OpenGL the window and
// its context take a good 100 ms of it).
const std::vector<int> kStartUpDelays = {0, 2, 5, 10, 20, 40, 70, 110, 160};
// The box's child opens a display of its own: before it, while it does, and once it is up.
const std::vector<int> kBoxDelays = {0, 30, 100, 300};

class DisplayLostSweep : public testing::TestWithParam<KillSweep> {};

void KillOnceAndCheck(const KillSweep& sweep, int delayMs) {
    PrivateXServer server;
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    TempDir copy;
    CopyDisplayGame(copy);
    UseOpenGL(copy, sweep.opengl);
    if (!sweep.sound) std::ofstream(copy / "config.cfg", std::ios::app) << "\ndisable_audio = true\n";
    if (sweep.box) copy.Write("data/msg.txt", "1");
    const std::string lost = "Lost the connection to the display " + server.display();
    // The box shows only with a display to show it on.
    const GameExpectation expectation = ExpectOn(server, "env LIBGL_ALWAYS_SOFTWARE=1\nenv VELK_HEADLESS=\nexit 3\n"
                                                         "line " + lost + "\nno-log display: destroyed\n"
                                                         "no-log display: box closed");
    auto killer = KillAfterLine(server, copy.path() / "user/log.txt", sweep.after, std::chrono::milliseconds(delayMs),
                                std::chrono::milliseconds(1));
    const GameResult result = RunGame(VELK_EXECUTABLE, copy.path(), expectation);
    const std::string at = "killed " + std::to_string(delayMs) + " ms after \"" + sweep.after + "\"\n";
    EXPECT_TRUE(killer.get()) << at;
    EXPECT_EQ(result.exitStatus, 3) << at << DescribeGameResult(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << at << DescribeGameResult(result);
    std::size_t reported = 0;
    for (std::size_t p = result.log.find(lost); p != std::string::npos; p = result.log.find(lost, p + 1)) ++reported;
    EXPECT_EQ(reported, 1u) << at << DescribeGameResult(result);
    // A crash on the dead connection is that fatal error too, in the report as well.
    const std::string report = ReadWholeFile(copy / "user/crash.dmp");
    if (!report.empty()) {
        EXPECT_NE(report.find("reason: fatal error\n"), std::string::npos) << at << report.substr(0, 80);
    }
    const std::string save = ReadWholeFile(copy / "user/save.txt");
    if (!save.empty()) {
        EXPECT_TRUE(save.size() == 65535 && save.starts_with("frame ")) << at << save.substr(0, 20);
    }
    EXPECT_FALSE(fs::exists(copy / "user/after-box.txt")) << at << "the script went on past the box";
}

TEST_P(DisplayLostSweep, EveryKillIsTheLostDisplayOnce) {
    for (const int delayMs : GetParam().delaysMs) KillOnceAndCheck(GetParam(), delayMs);
}

std::vector<KillSweep> Sweeps() {
    std::vector<KillSweep> sweeps = {
        {"StartUpSoftware", false, true, false, "CreateMainWindow begin", kStartUpDelays},
        {"StartUpSoftwareSilent", false, false, false, "CreateMainWindow begin", kStartUpDelays},
        {"StartUpOpenGL", true, true, false, "CreateMainWindow begin", kStartUpDelays},
        {"StartUpOpenGLSilent", true, false, false, "CreateMainWindow begin", kStartUpDelays},
        {"BoxSoftware", false, true, true, "display: box open", kBoxDelays},
        {"BoxOpenGLSilent", true, false, true, "display: box open", kBoxDelays},
    };
#ifdef VELK_SANITIZED
    // The sanitizer takes the GL driver's crashes on the dead connection as its own.
    std::erase_if(sweeps, [](const KillSweep& sweep) { return sweep.opengl; });
#endif
    return sweeps;
}

INSTANTIATE_TEST_SUITE_P(Kills, DisplayLostSweep, testing::ValuesIn(Sweeps()),
                         [](const testing::TestParamInfo<KillSweep>& info) { return std::string(info.param.name); });

}  // namespace
