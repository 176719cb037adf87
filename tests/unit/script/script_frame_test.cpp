// The script inside the engine's frame: the API globals, the entry points the frame
// calls and when, and the developer hot keys.
#include <gtest/gtest.h>

#include <string>

#include "app/velk_main.h"
#include "core/config.h"
#include "core/input.h"
#include "fixtures/engine_frame.h"
#include "fixtures/fake_clock.h"
#include "graphics/render.h"
#include "script/api/developer_overlay.h"
#include "script/api/lua_api.h"
#include "script/lua_base.h"

namespace {

// Each test runs between StartEngineFrameTest and EndEngineFrameTest. Start, Frames, Eval and Key
// all act on the one Lua state L taken right after the frame test starts.
class ScriptFrame : public testing::Test {
protected:
    // Members are built before SetUp runs, so this timer exists before the engine frame test
    // starts.
    FakeFrameTimer timer{1000};

    void SetUp() override {
        StartEngineFrameTest();
        // L is read only after StartEngineFrameTest, so it is the state that test set up and that
        // MainFrame calls into.
        L = LuaGetState();
    }
    void TearDown() override { EndEngineFrameTest(); }

    // Registers the API, then runs the game's code.
    void Start(const std::string& code) {
        // The API globals are registered before the game code runs, so the code can use them at
        // load time. A failing chunk stops the test and prints the Lua error left on top of the
        // stack.
        RegisterLuaApi();
        ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
    }
    // Each frame moves FakeClock::now by 16 before MainFrame, so Frames(3) advances it by 48.
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            FakeClock::now += 16;
            MainFrame();
        }
    }
    // Wrapping the expression in tostring makes every result text. For example, an unset global
    // comes back as "nil", which the pinch tests rely on.
    std::string Eval(const std::string& expression) {
        const std::string code = "return tostring(" + expression + ")";
        const bool ok = luaL_dostring(L, code.c_str()) == 0;
        // A Lua error is returned as text with an "error: " prefix, so a failing expression shows
        // up in the EXPECT message instead of crashing the test.
        std::string text = ok ? lua_tostring(L, -1) : "error: " + std::string(lua_tostring(L, -1));
        // The one result or error message is popped, which keeps the stack empty for the
        // lua_gettop check in the refreshed-tables test.
        lua_pop(L, 1);
        return text;
    }
    void Key(int code, bool down) {
        // The last argument is false here. The hot-key test passes true for an auto-repeated
        // press, so every Key call counts as a first press.
        QueueInputEvent(down ? kInputKeyDown : kInputKeyUp, code, 0, 0, false);
    }

    lua_State* L = nullptr;
};

// Each entry point appends its own name and a space to the global calls. Eval("calls") then gives
// the order in which the frame called them.
constexpr const char* kRecorder =
    "calls = '' local function note(s) calls = calls .. s .. ' ' end "
    "function update(dt) note('update') end function render() note('render') end "
    "function on_lost_focus() note('lost') end function on_regained_focus() note('regained') end ";

TEST_F(ScriptFrame, FocusCallbacksRunOnceAroundTheFrames) {
    Start(kRecorder);
    Frames(3);
    g_app.minimised = true;
    Frames(3);  // unfocused: redraws only
    g_app.minimised = false;
    Frames(1);
    // Trace: the first focused frame only calls on_regained_focus, and the next two call update
    // then render. The first minimised frame calls on_lost_focus and render, and the other two
    // only render. The first frame after focus returns only calls on_regained_focus again.
    EXPECT_EQ(Eval("calls"),
              "regained update render update render lost render render render regained ");
}

// Shows UpdateMouseTables rounding coordinates to whole numbers (10.5 gives 11, 3.49 gives 3) and
// leaving the touchpad pinch fields unset while there is no pinch. Then, once the script replaces
// mouse, touchpad and velk with plain values, the following frames keep those values and leave
// nothing on the Lua stack.
TEST_F(ScriptFrame, ScriptReplacingTheRefreshedTablesIsLeftAlone) {
    Start("function update() end function render() end");
    g_input.mouse.x = 10.5f;
    g_input.mouse.y = 3.49f;
    g_input.mouse.left.click = true;
    UpdateMouseTables();
    EXPECT_EQ(Eval("mouse.x .. ',' .. mouse.y .. ',' .. tostring(mouse.left_click) .. ',' .. tostring(mouse.over_window)"),
              "11,3,true,true");
    EXPECT_EQ(Eval("touchpad.is_pinching"), "false");
    EXPECT_EQ(Eval("touchpad.pinch_x1"), "nil");

    ASSERT_EQ(luaL_dostring(L, "mouse = 5 touchpad = 'pad' velk = 'v'"), 0);
    Frames(3);  // the first pass regains focus, the next two run the script's frame
    EXPECT_EQ(Eval("mouse .. touchpad .. velk"), "5padv");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ScriptFrame, StatisticsAppearAfterTheFirstRender) {
    Start("seen = '' local function note() seen = seen .. type(velk.allocated_textures_count) .. ' ' end "
          "function boot() note() end function init() note() end function update() note() end "
          "function render() note() end");
    LuaBoot();
    LuaInit();
    Frames(3);  // the first pass only regains focus
    // Trace: boot, init, the first update and the first render all see nil. The first frame only
    // regains focus, so the values come from frames two and three. Only the update and render
    // after the first render see a number.
    EXPECT_EQ(Eval("seen"), "nil nil nil nil number number ");

    g_renderer.statistics.texturesAllocated = 3;
    // The sizes are reported in units of 1048576 bytes. So 3 * 1048576 / 2 bytes shows as 1.5, and
    // 1048576 / 4 pixels shows as drawn_polys_size 0.25. The counts are copied unchanged.
    g_renderer.statistics.textureBytes = 3 * 1048576 / 2;
    g_renderer.statistics.pixelsDrawn = 1048576 / 4;
    g_renderer.statistics.trianglesDrawn = 12;
    g_renderer.statistics.drawCalls = 2;
    UpdateEngineStats();
    EXPECT_EQ(Eval("velk.allocated_textures_count .. ' ' .. velk.allocated_textures_size .. ' ' .. "
                   "velk.drawn_polys_count .. ' ' .. velk.drawn_polys_size .. ' ' .. velk.drawn_call_count"),
              "3 1.5 12 0.25 2");
    // g_renderer is global, so its counters go back to defaults and later tests in the process do
    // not see these numbers.
    g_renderer.statistics = DrawStatistics{};
}

TEST_F(ScriptFrame, PinchFieldsAreWrittenOnlyWhilePinching) {
    Start("function update() end function render() end");
    g_input.touch.pinching = true;
    // The four values are read back as pinch_x1, pinch_y1, pinch_x2, pinch_y2. That is why
    // pinch_y2 is 4 and, from the start values, pinch_start_x2 is 7.
    g_input.touch.pinch_current = {1.25f, 2, 3, 4};
    g_input.touch.pinch_start = {5, 6, 7, 8};
    UpdateMouseTables();
    g_input.touch.pinching = false;
    g_input.touch.pinch_current = {9, 9, 9, 9};
    // This second update, made while not pinching, changes only is_pinching. The 9s never reach
    // the table, so the values from the pinch stay as they were.
    UpdateMouseTables();
    EXPECT_EQ(Eval("touchpad.pinch_x1 .. ',' .. touchpad.pinch_y2 .. ',' .. touchpad.pinch_start_x2"), "1.25,4,7");
    EXPECT_EQ(Eval("touchpad.is_pinching"), "false");
}

// The config values must be set before Start, because RegisterLuaApi copies them into the velk
// table and dev_mode when it runs.
TEST_F(ScriptFrame, RegistrationSetsTheEngineGlobals) {
    g_config.dev_mode = true;
    g_config.version_number = 12;
    g_config.version_date = "2026-12-10";
    g_config.language = "de";
    g_config.product_name = "Game";
    g_config.product_code = "gm";
    Start("");
    EXPECT_EQ(Eval("velk.build_version .. ' ' .. velk.build_date .. ' ' .. velk.app_build .. ' ' .. velk.app_date"),
              "3.X Jul 18 2013 12 2026-12-10");
    EXPECT_EQ(Eval("velk.platform .. ' ' .. velk.project_code .. ' ' .. velk.language .. ' ' .. velk.app_name"),
              "win32 gm de Game");
    EXPECT_EQ(Eval("velk.retina_display"), "false");
    EXPECT_EQ(Eval("dev_mode"), "true");
    EXPECT_EQ(Eval("type(mouse) .. type(touchpad) .. type(log) .. type(sys_exit)"), "tabletablefunctionfunction");
}

TEST_F(ScriptFrame, SysExitEndsTheFrameBeforeRendering) {
    Start(kRecorder + std::string("function update() note('update') sys_exit() end"));
    Frames(2);
    EXPECT_TRUE(g_app.quit_requested);
    // Only "regained update" is recorded: the first frame regains focus, and the second calls
    // update, whose sys_exit sets quit_requested and ends that frame before render.
    EXPECT_EQ(Eval("calls"), "regained update ");
}

// create_log is set before Start so that log writes to stderr. The text goes out unformatted ("50%
// %s %d" stays as written), a number is written as its text, and calls with no argument, a table
// or nil write nothing.
TEST_F(ScriptFrame, LogWritesItsTextAsItStands) {
    g_config.create_log = true;
    Start("");
    testing::internal::CaptureStderr();
    ASSERT_EQ(luaL_dostring(L, "log('50% %s %d') log(7) log() log({}) log(nil) log('end')"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "50% %s %d\n7\nend\n");
}

TEST_F(ScriptFrame, ExitReturningFalseKeepsTheWindowOpen) {
    g_config.confirm_exit = true;
    // With confirm_exit on and close_origin set to 2, the close request goes to the script. A
    // script exit that returns false keeps the app running.
    g_app.close_origin = 2;
    Start("function exit() return false end");
    EXPECT_FALSE(CloseRequestQuits());
    // With the global exit removed there is no script to ask, so the same close request now quits.
    ASSERT_EQ(luaL_dostring(L, "exit = nil"), 0);
    EXPECT_TRUE(CloseRequestQuits());
}

TEST_F(ScriptFrame, DeveloperHotKeysOnlyInDevModeAndOnFirstPress) {
    constexpr int kShift = 0x10, kF2 = 0x71, kF8 = 0x77;
    Start("function update() end function render() end");
    Frames(1);  // the first pass only regains focus
    // One press is a key down, an auto-repeated down and a key up, each in its own frame. A hot
    // key that reacted to repeats would act twice per press and fail the checks below.
    const auto press = [this](int code) {
        Key(code, true);
        Frames(1);
        QueueInputEvent(kInputKeyDown, code, 0, 0, true);  // auto-repeat does not count
        Frames(1);
        Key(code, false);
        Frames(1);
    };
    // Results are compared with the overlay as it was before, so the test holds whatever the
    // overlay's starting state is.
    const DeveloperOverlay before = GetDeveloperOverlay();
    press(kF2);
    EXPECT_EQ(GetDeveloperOverlay().shown, before.shown) << "not in dev_mode";

    g_config.dev_mode = true;
    press(kF2);
    EXPECT_EQ(GetDeveloperOverlay().shown, !before.shown);
    press(kF8);
    EXPECT_EQ(GetDeveloperOverlay().galleryMode, before.galleryMode) << "F8 without Shift";
    Key(kShift, true);
    for (int count = 1; count <= 3; ++count) {
        press(kF8);
        // Shift stays held across the three presses, and galleryMode moves through three values.
        // For example, from 2 the presses give 0, 1 and 2.
        EXPECT_EQ(GetDeveloperOverlay().galleryMode, (before.galleryMode + count) % 3);
    }
}

// The developer keys belong to the game's frames: while the console is open they are
// the console's to ignore.
TEST_F(ScriptFrame, DeveloperHotKeysWaitWhileTheConsoleIsOpen) {
    constexpr int kF2 = 0x71, kBackQuote = 0xC0;
    g_config.dev_mode = true;
    Start("function update() end function render() end");
    Frames(1);
    // Down and up are queued before the same frame, so a single frame handles the whole keystroke.
    const auto strike = [this](int code) {
        Key(code, true);
        Key(code, false);
        Frames(1);
    };
    const bool before = GetDeveloperOverlay().shown;
    // The first back-quote opens the console, so the F2 struck after it is ignored. The second
    // back-quote closes it, and the next F2 toggles the overlay.
    strike(kBackQuote);
    strike(kF2);
    EXPECT_EQ(GetDeveloperOverlay().shown, before) << "the console is open";
    strike(kBackQuote);
    strike(kF2);
    EXPECT_EQ(GetDeveloperOverlay().shown, !before);
    // A third F2 toggles the overlay once more, back to its state before the test.
    strike(kF2);
}

}  // namespace
