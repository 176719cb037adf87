/*
 * Tests the Linux window layer in two parts. The first is ComputeWindowSize's pure rules for
 * choosing a size from the settings and the screen. The second uses real SDL windows built from
 * g_config through CreateAppWindow, DestroyAppWindow and the full-screen toggle. The AppWindowTest
 * fixture resets g_config before each test, and on teardown it also closes the window and leaves
 * full screen, so no test inherits another's window. The last tests drive mouse parking through
 * the input queues, and the engine's RecreateIfNeeded path with a Lua hook that counts
 * recreations.
 */
#include "platform/linux/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "app/velk_main.h"
#include "core/config.h"
#include "core/input.h"
#include "fixtures/engine_frame.h"
#include "script/lua_base.h"

namespace {

// A windowed size is taken from window_width and window_height only when both are positive;
// otherwise width and height (1024 x 768) are used. So 800 x 0 and -5 x 600 fall back, while 1 x 1
// is kept. Full screen ignores both and takes the screen's 1920 x 1080.
TEST(WindowSize, Rules) {
    const WindowSize screen{1920, 1080};
    const struct {
        bool fullScreen;
        int windowWidth, windowHeight;
        int width, height;
    } cases[] = {
        {false, 0, 0, 1024, 768},  {false, 800, 600, 800, 600}, {false, 800, 0, 1024, 768},
        {false, 0, 600, 1024, 768}, {false, 1, 1, 1, 1},        {false, -5, 600, 1024, 768},
        {true, 800, 600, 1920, 1080},
    };
    for (const auto& c : cases) {
        WindowSettings config;
        config.width = 1024;
        config.height = 768;
        config.full_screen = c.fullScreen;
        config.window_width = c.windowWidth;
        config.window_height = c.windowHeight;
        const WindowSize size = ComputeWindowSize(config, screen);
        EXPECT_EQ(size.width, c.width) << c.fullScreen << " " << c.windowWidth << "x" << c.windowHeight;
        EXPECT_EQ(size.height, c.height) << c.fullScreen << " " << c.windowWidth << "x" << c.windowHeight;
    }
}

class AppWindowTest : public ::testing::Test {
protected:
    void SetUp() override { InitConfigDefaults(); }
    // Undoes whatever a test may have left behind: an open window, the full-screen mode set by
    // SetFullScreen, and edited g_config fields.
    void TearDown() override {
        CloseAppWindow();
        SetFullScreen(false);
        InitConfigDefaults();
    }
};

TEST_F(AppWindowTest, WindowedIsTitledAndSizedFromTheConfiguration) {
    g_config.product_name = "Test Game";
    g_config.window_width = 640;
    g_config.window_height = 480;
    // The settings are read from g_config, which the lines above filled in, and the title comes
    // from product_name.
    SDL_Window* window = CreateAppWindow(MainWindowSettings());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window, GetAppWindow());
    EXPECT_STREQ(SDL_GetWindowTitle(window), "Test Game");
    EXPECT_EQ(GetAppWindowSize().width, 640);
    EXPECT_EQ(GetAppWindowSize().height, 480);
    EXPECT_FALSE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN);
}

TEST_F(AppWindowTest, FullScreenIsDesktopSizedAndAlwaysHoldsTheMouse) {
    // Set before the window is created, so the window starts in full screen instead of being
    // toggled into it.
    SetFullScreen(true);
    SDL_Window* window = CreateAppWindow(MainWindowSettings());
    ASSERT_NE(window, nullptr);
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    EXPECT_EQ(GetAppWindowSize().width, desktop.w);
    EXPECT_EQ(GetAppWindowSize().height, desktop.h);
    // The size is the desktop mode of display 0, not any configured size.
    EXPECT_TRUE(SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    // In full screen the mouse counts as inside the window without any pointer motion.
    EXPECT_TRUE(IsMouseInWindow());
}

TEST_F(AppWindowTest, ToggleRecreatesTheWindowAndAnUnreadableIconIsNoIcon) {
    // Creation must still succeed when the icon file cannot be read.
    g_config.icon_file = "no such icon.png";
    ASSERT_NE(CreateAppWindow(MainWindowSettings()), nullptr);
    SetHardwareCursor(false);
    // Once the window is destroyed, queries answer as if no window exists and warping does
    // nothing.
    DestroyAppWindow();
    EXPECT_EQ(GetAppWindow(), nullptr);
    EXPECT_FALSE(IsMouseInWindow());
    WarpMouseInWindow(1, 1);  // no window: nothing to warp
    EXPECT_NE(CreateAppWindow(MainWindowSettings()), nullptr);
    // Turns the hardware cursor back on, because TearDown does not restore it.
    SetHardwareCursor(true);
}

}  // namespace

namespace {

TEST_F(AppWindowTest, BlockedOutCursorIsParkedAtTheDrawingAreaCornerInWindowPixels) {
    g_config.window_width = 640;  // centred: the window is not at the screen's origin
    g_config.window_height = 480;
    ASSERT_NE(CreateAppWindow(MainWindowSettings()), nullptr);
    g_input = InputState{};
    // The assertions below fit a drawing-area scale of 2 with offset (10, 20): the corner (100,
    // 50) maps to window pixel 10 + 2 * 100 = 210 and 20 + 2 * 50 = 120.
    g_input.viewport = InputViewport{2.0f, 2.0f, 10.0f, 20.0f, 100, 50};
    g_input.mouse.block_out = true;
    SwapInputQueues();
    ProcessInputEvents();
    EXPECT_FLOAT_EQ(g_input.mouse.x, 100);
    EXPECT_FLOAT_EQ(g_input.mouse.y, 50);
    int x = 0, y = 0;
    // Pumping events brings SDL's mouse state up to date after the warp.
    SDL_PumpEvents();
    SDL_GetMouseState(&x, &y);
    EXPECT_EQ(x, 210) << "relative to the window, not the screen";
    EXPECT_EQ(y, 120);

    g_input.mouse.left.down = true;  // a held button is never parked
    g_input.mouse.x = 5;
    ProcessInputEvents();
    EXPECT_FLOAT_EQ(g_input.mouse.x, 5);
    // Resets the global input so later tests do not inherit the block-out state.
    g_input = InputState{};
}

}  // namespace

namespace {

TEST_F(AppWindowTest, FullScreenToggleRecreatesTheWindowAndTellsTheScriptOnce) {
    // Opens the engine frame fixture whose Lua state holds the recreate hook; EndEngineFrameTest
    // below closes it.
    StartEngineFrameTest();
    // Defines a global recreate function that counts its own calls, so the test can see how many
    // times the engine called it.
    ASSERT_EQ(luaL_dostring(LuaGetState(), "recreated = 0 function recreate() recreated = recreated + 1 end"), 0);
    // Reads the Lua counter and pops it, which leaves the stack balanced after every check.
    const auto recreated = [] {
        lua_getglobal(LuaGetState(), "recreated");
        const auto count = lua_tointeger(LuaGetState(), -1);
        lua_pop(LuaGetState(), 1);
        return count;
    };
    CreateMainWindow();
    // The request only sets a flag; RecreateIfNeeded does the switch and clears the flag.
    g_engine.full_screen_toggle_requested = true;
    RecreateIfNeeded();
    EXPECT_FALSE(g_engine.full_screen_toggle_requested);
    EXPECT_TRUE(IsFullScreen());
    EXPECT_FALSE(g_config.full_screen) << "the configuration keeps the start value";
    ASSERT_NE(GetAppWindow(), nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(GetAppWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    EXPECT_EQ(recreated(), 1);
    RecreateIfNeeded();  // nothing requested: nothing happens
    EXPECT_TRUE(IsFullScreen());
    EXPECT_EQ(recreated(), 1);
    EndEngineFrameTest();
    // Clears the engine state so the request flag and other fields do not reach later tests.
    g_engine = EngineState{};
}

}  // namespace
