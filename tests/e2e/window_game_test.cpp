// The window under a private X server with real input: the mouse in a letterboxed window
// (a 320 x 240 game in an 800 x 480 window: scale 2, 80-pixel bars left and right), and
// the window's icon read from an ICO file; a message box over the game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/image_fixtures.h"
#include "fixtures/temp_dir.h"
#include "fixtures/xwd_image.h"
#include "game_run.h"
#include "x_window.h"

namespace {

namespace fs = std::filesystem;

class WindowUnderX : public testing::Test {
protected:
    void SetUp() override {
        if (!UnderPrivateX()) GTEST_SKIP() << "needs the private X server";
    }
    void Copy(const char* game) {
        const auto options = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
        fs::copy(fs::path(VELK_E2E_DIR) / "common", copy_.path(), options);
        fs::copy(fs::path(VELK_E2E_DIR) / game, copy_.path(), options);
    }

    // Runs the game in an X window while `script` works on it; true when the game ended
    // well and logged `logLine` and no error (failures are reported).
    bool RunBesideScript(const std::string& script, const std::string& logLine) {
        const GameExpectation expectation =
            ParseExpectation("env SDL_VIDEODRIVER=x11\ntime-limit 90\n" + logLine + "\nno-log ERROR");
        auto reader = std::async(std::launch::async, [&script] { return std::system(script.c_str()); });
        const GameResult result = RunGame(VELK_EXECUTABLE, copy_.path(), expectation);
        EXPECT_EQ(reader.get(), 0);
        EXPECT_EQ(result.exitStatus, 0) << DescribeGameResult(result);
        EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << result.log;
        return result.exitStatus == 0;
    }

    TempDir copy_;
};

using PointerUnderX = WindowUnderX;
using IconUnderX = WindowUnderX;
using DoubleClickUnderX = WindowUnderX;
using MessageBoxUnderX = WindowUnderX;
using PresentUnderX = WindowUnderX;
using KeysUnderX = WindowUnderX;

// Clicks at the window pixel of virtual (100, 60); once the game says it parked the
// cursor, writes where the X pointer is relative to the window and the window's size,
// then clicks again to end the game.
int ClickThenReadTheParkedPointer(const fs::path& game) {
    const std::string log = (game / "user/log.txt").string();
    const std::string out = (game / "pointer.txt").string();
    const std::string script =
        FindWindowScript("Velk Letterbox Click") +
        " && xdotool mousemove --window $id 280 120 && sleep 0.2 && xdotool click 1"
        " && for i in $(seq 200); do grep -q 'parked at' '" + log + "' && break; sleep 0.2; done"
        " && sleep 0.5"
        " && eval $(xdotool getmouselocation --shell | sed 's/^/MOUSE_/')"
        " && eval $(xdotool getwindowgeometry --shell $id)"
        " && echo $((MOUSE_X - X)) $((MOUSE_Y - Y)) $WIDTH $HEIGHT > '" + out + "'"
        " && xdotool click 1";
    return std::system(script.c_str());
}

TEST_F(PointerUnderX, ClickReachesScriptAndSceneInVirtualPixelsAndParkingStaysInTheWindow) {
    Copy("letterbox_click");
    const GameExpectation expectation = ParseExpectation(
        "env SDL_VIDEODRIVER=x11\ntime-limit 90\nlog pointer: ready\n"
        "line click 1 at 100,60\nline hit circle at click 1\nline parked at 320,240\nlog click 2 at");
    auto clicker = std::async(std::launch::async, [this] { return ClickThenReadTheParkedPointer(copy_.path()); });
    const GameResult result = RunGame(VELK_EXECUTABLE, copy_.path(), expectation);
    EXPECT_EQ(clicker.get(), 0);
    ASSERT_EQ(result.exitStatus, 0) << DescribeGameResult(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << result.log;
    int x = -1, y = -1, width = 0, height = 0;
    std::ifstream(copy_ / "pointer.txt") >> x >> y >> width >> height;
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 480);
    // The corner (320, 240) is window pixel (720, 480), one row below the window.
    EXPECT_EQ(x, 720);
    EXPECT_EQ(y, 479);
}

// The largest image of the ICO, a 24-bit bitmap whose mask clears the top-left pixel,
// becomes the window's icon: read back from the window with xprop.
// The pixels the X server holds for the window, dumped by xwd once the game has drawn, are
// the game's boxes scaled by 2 behind 80-pixel black bars: edges included, since a present
// that drops, shifts or converts rows wrongly moves them.
TEST_F(PresentUnderX, WindowShowsTheLetterboxedFrame) {
    Copy("present_window");
    const std::string log = (copy_ / "user/log.txt").string();
    const std::string dump = (copy_ / "window.xwd").string();
    const std::string script = FindWindowScript("Velk Present Window") +
                               " && for i in $(seq 200); do grep -q 'present: drawn' '" + log +
                               "' && break; sleep 0.2; done && sleep 0.3 && xwd -silent -id $id -out '" + dump +
                               "' && xdotool mousemove --window $id 400 470 click 1";
    ASSERT_TRUE(RunBesideScript(script, "log present: drawn"));
    const std::optional<XwdImage> image = ReadXwd(copy_.Read("window.xwd"));
    ASSERT_TRUE(image);
    ASSERT_EQ(image->width, 800);
    ASSERT_EQ(image->height, 480);
    constexpr uint32_t kBlack = 0, kBlue = 0x0000FF, kRed = 0xFF0000, kGreen = 0x00FF00, kWhite = 0xFFFFFF;
    // Window pixel = 80 + 2 * virtual x, 2 * virtual y.
    const struct {
        int x, y;
        uint32_t colour;
    } cases[] = {
        {0, 0, kBlack},       {79, 479, kBlack},    {720, 0, kBlack},     {799, 479, kBlack},
        {80, 0, kBlue},       {719, 0, kBlue},      {80, 479, kBlue},     {119, 39, kBlue},
        {120, 40, kRed},      {319, 159, kRed},     {320, 159, kBlue},    {319, 160, kBlue},
        {480, 300, kGreen},   {679, 459, kGreen},   {680, 459, kBlue},    {479, 300, kBlue},
        {700, 460, kWhite},   {719, 479, kWhite},   {699, 479, kBlue},    {400, 100, kBlue},
    };
    for (const auto& c : cases)
        EXPECT_EQ(image->At(c.x, c.y), c.colour) << "window pixel " << c.x << "," << c.y;
}

TEST_F(IconUnderX, IcoFileIsTheWindowsIcon) {
    Copy("window_icon");
    copy_.Write("icon.ico", EncodeIco({{16, 16, 32, EncodeImage(FixtureFormat::Png, 16, 16, 4, IconPixels(16, 16))},
                                       {32, 32, 24, EncodeIconBitmap(32, 32, IconPixels(32, 32), 24)}}));
    const std::string out = (copy_ / "icon.txt").string();
    const std::string script = FindWindowScript("Velk Window Icon") +
                               " && xprop -id $id -notype -f _NET_WM_ICON 32c _NET_WM_ICON > '" + out +
                               "' && xdotool mousemove --window $id 10 10 click 1";
    ASSERT_TRUE(RunBesideScript(script, "log icon: ready"));
    // Width, height, then ARGB pixels: (10, 20, 30) clear, then (10, 21, 30) opaque.
    const std::string icon = copy_.Read("icon.txt");
    EXPECT_EQ(icon.rfind("_NET_WM_ICON = 32, 32, 660510, 4278850846, ", 0), 0u) << icon.substr(0, 200);
}

// Two quick presses 30 pixels apart are two clicks; two on the same pixel are a double
// click, whose second press the game never sees. The last click ends the game.
TEST_F(DoubleClickUnderX, OnlyPressesOnTheSameSpotMakeADoubleClick) {
    Copy("double_click");
    const std::string script = FindWindowScript("Velk Double Click") +
                               " && xdotool mousemove --window $id 100 100 click 1 sleep 0.08"
                               " mousemove --window $id 130 100 click 1 && sleep 1"
                               " && xdotool mousemove --window $id 200 150 click --repeat 2 --delay 80 1 && sleep 1"
                               " && xdotool mousemove --window $id 50 200 click 1";
    const GameExpectation expectation = ParseExpectation(
        "env SDL_VIDEODRIVER=x11\ntime-limit 90\nlog clicks: ready\nline click 1 at 100,100\n"
        "line click 2 at 130,100\nline click 3 at 200,150\nline click 4 at 50,200");
    auto clicker = std::async(std::launch::async, [&script] { return std::system(script.c_str()); });
    const GameResult result = RunGame(VELK_EXECUTABLE, copy_.path(), expectation);
    EXPECT_EQ(clicker.get(), 0);
    ASSERT_EQ(result.exitStatus, 0) << DescribeGameResult(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << DescribeGameResult(result);
}

// Waits for the warning box over the game's window, notes the stacking order of the
// screen's windows (top-most first), the box's owner and both ids, sends SIGTERM to the
// game, and notes which boxes are left once it has ended. xdotool cannot search for the
// box: its name is a UTF-8 property, which xwininfo reads.
int NoteTheBoxThenTerminate(const fs::path& game) {
    const std::string out = (game / "box").string();
    const std::string findBox = "box=$(xwininfo -root -children | awk '/\"WARNING\": / { print $1; exit }')";
    const std::string script =
        FindWindowScript("Velk Message Box") + " && box= && for try in $(seq 120); do " + findBox +
        "; [ -n \"$box\" ] && break; sleep 0.5; done"
        " && [ -n \"$box\" ] && sleep 0.5"
        " && xwininfo -root -children > '" + out + "-stack.txt'"
        " && xprop -id $box WM_TRANSIENT_FOR > '" + out + "-owner.txt'"
        " && printf '%x %s\\n' $id $box > '" + out + "-ids.txt'"
        " && pid=$(xdotool getwindowpid $id) && kill -TERM $pid"
        " && for try in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done"
        " && sleep 0.5 && " + findBox + " && echo \"$box\" > '" + out + "-left.txt'";
    return std::system(script.c_str());
}

// dev_mode under an X server without a window manager: the warning box opens above the
// game's window and owned by it; SIGTERM while it is open ends the box and then the game
// through its normal shutdown (status 0, the script's destroy), and a second warning in
// the same update opens no box (its text goes to standard error).
TEST_F(MessageBoxUnderX, CloseSignalEndsAnOpenBoxAndTheGame) {
    Copy("message_box");
    const GameExpectation expectation = ParseExpectation(
        "env SDL_VIDEODRIVER=x11\nenv VELK_HEADLESS=\ntime-limit 60\nlog box: opening\nlog box: closed\n"
        "log box: second warning passed\nlog box: destroyed");
    auto watcher = std::async(std::launch::async, [this] { return NoteTheBoxThenTerminate(copy_.path()); });
    const GameResult result = RunGame(VELK_EXECUTABLE, copy_.path(), expectation);
    EXPECT_EQ(watcher.get(), 0);
    ASSERT_EQ(result.exitStatus, 0) << DescribeGameResult(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << DescribeGameResult(result);

    std::string game, box;
    std::ifstream(copy_ / "box-ids.txt") >> game >> box;
    ASSERT_FALSE(box.empty()) << "the box was seen";
    game = "0x" + game;
    const std::string stack = ReadWholeFile(copy_ / "box-stack.txt");
    const std::size_t boxAt = stack.find(box + " "), gameAt = stack.find(game + " ");
    ASSERT_NE(boxAt, std::string::npos) << stack;
    ASSERT_NE(gameAt, std::string::npos) << stack;
    EXPECT_LT(boxAt, gameAt) << "the box is above the game's window\n" << stack;
    EXPECT_NE(ReadWholeFile(copy_ / "box-owner.txt").find("window id # " + game + "\n"), std::string::npos)
        << ReadWholeFile(copy_ / "box-owner.txt");
    EXPECT_EQ(ReadWholeFile(copy_ / "box-left.txt"), "\n") << "no box outlives the game";
    // The box that was ended and the one never opened both leave their text.
    std::size_t printed = 0;
    for (std::size_t at = result.output.find("[WARNING] WARNING AT "); at != std::string::npos;
         at = result.output.find("[WARNING] WARNING AT ", at + 1))
        ++printed;
    EXPECT_EQ(printed, 2u) << result.output;
}

// The keypad's keys by keycode (0, 1 to 9, the point), so that xdotool adds no modifier:
// with NumLock off they are the navigation keys, with it on the digits; Down is held a
// while. Nothing is typed before the first key, and the digits type themselves. Last, 8
// is held while NumLock goes off again: its release still lets go of n8.
TEST_F(KeysUnderX, KeypadFollowsNumLock) {
    Copy("keypad");
    const std::string log = (copy_ / "user/log.txt").string();
    const std::string keypad = "90 87 88 89 83 84 85 79 80 81 91";
    const std::string script =
        FindWindowScript("Velk Keypad") + " && xdotool mousemove --window $id 400 240 && xdotool windowfocus --sync $id"
        " && for i in $(seq 200); do grep -q 'keypad: chars' '" + log + "' && break; sleep 0.2; done"
        " && xdotool key --delay 150 90 87 keydown 88 sleep 0.3 keyup 88 sleep 0.15 key --delay 150 89 83 84 85 79 80 81 91"
        " && sleep 0.3 && xdotool key Num_Lock && sleep 0.3 && xdotool key --delay 150 " + keypad +
        " && sleep 0.3 && xdotool keydown 80 sleep 0.3 key Num_Lock sleep 0.3 keyup 80 sleep 0.3 key Escape";
    ASSERT_TRUE(RunBesideScript(script,
                                "line keypad: chars 1 nil\n"
                                "line key ins\nline key end\nline key down\nline key pagedn\nline key left\n"
                                "line key ncenter\nline key right\nline key home\nline key up\nline key pageup\n"
                                "line key del\n"
                                "line key n0\nline key n1\nline key n2\nline key n3\nline key n4\nline key n5\n"
                                "line key n6\nline key n7\nline key n8\nline key n9\nline key ndel\n"
                                "line key n8\nline keypad: typed \"0123456789.8\"\nline keypad: down was held\n"
                                "no-log still down"));
    const std::string text = ReadWholeFile(copy_ / "user/log.txt");
    std::size_t keys = 0;
    for (std::size_t at = text.find("\nkey "); at != std::string::npos; at = text.find("\nkey ", at + 1)) ++keys;
    EXPECT_EQ(keys, 23u) << "each key once (8 twice), under one name\n" << text;
}

// A window smaller than its screen: the pointer moved out of it and back by XTEST, whose
// moves leave the pointer position the server reports stale, while the window's enter
// and leave events come.
TEST_F(PointerUnderX, OverWindowFollowsThePointerOutAndBackIn) {
    Copy("over_window");
    const std::string log = (copy_ / "user/log.txt").string();
    const auto waitFor = [&log](const std::string& line, int count) {
        return " && for i in $(seq 100); do [ $(grep -c '" + line + "' '" + log + "') -ge " + std::to_string(count) +
               " ] && break; sleep 0.2; done";
    };
    const std::string script = FindWindowScript("Velk Over Window") + " && xdotool mousemove --window $id 400 240" +
                               waitFor("over true", 1) + " && xdotool mousemove 2 2" + waitFor("over false", 1) +
                               " && xdotool mousemove --window $id 700 400" + waitFor("over true", 2) +
                               " && xdotool click 1";
    ASSERT_TRUE(RunBesideScript(script, "line over true\nline over false\nline over true"));
}

}  // namespace
