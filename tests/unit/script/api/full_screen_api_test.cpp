/*
 * Tests gfx_full_screen from scripts against the real config, renderer globals and engine state.
 * Without a window, a boolean argument sets the full-screen setting at once; with a window, it
 * only raises g_engine.full_screen_toggle_requested, and the query reports the new state only
 * after RecreateIfNeeded. SetUp and TearDown reset g_engine and the config, so one test's request
 * does not reach the next.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "app/velk_main.h"
#include "core/config.h"
#include "fixtures/script_text.h"
#include "graphics/render.h"
#include "graphics/sprite_batch.h"
#include "platform/linux/window.h"
#include "script/api/lua_api.h"
#include "script/lua_base.h"

namespace {

class FullScreenApiTest : public testing::Test {
protected:
    // The config defaults must be in place before the render config is applied from them.
    void SetUp() override {
        InitConfigDefaults();
        InitRenderGlobals();
        ApplyRenderConfig();
        g_engine = EngineState{};
        LuaCreateState();
        RegisterLuaApi();
    }
    void TearDown() override {
        LuaCloseState();
        // The renderer is closed only when a window exists, which only the second test creates.
        if (GetAppWindow()) CloseRenderer();
        CloseAppWindow();
        g_engine = EngineState{};
        InitConfigDefaults();
    }
    // The results joined by spaces: "" when there are none.
    std::string Eval(const std::string& expression) { return EvalScriptValues(LuaGetState(), expression); }
};

TEST_F(FullScreenApiTest, BeforeTheWindowExistsTheSettingChangesAtOnce) {
    EXPECT_EQ(Eval("gfx_full_screen()"), "false");
    EXPECT_EQ(Eval("gfx_full_screen(true)"), "");
    EXPECT_TRUE(IsFullScreen()) << "the window will be made so";
    // 1 is not a boolean, so the call acts as a query and returns the current state.
    EXPECT_EQ(Eval("gfx_full_screen(1)"), "true") << "only a boolean asks for a change";
    EXPECT_FALSE(g_engine.full_screen_toggle_requested);
}

TEST_F(FullScreenApiTest, WithAWindowTheNextFrameSwitches) {
    CreateMainWindow();
    ASSERT_NE(GetAppWindow(), nullptr);
    EXPECT_EQ(Eval("gfx_full_screen(false)"), "");
    // Asking for the windowed mode that is already in place raises no request.
    EXPECT_FALSE(g_engine.full_screen_toggle_requested) << "already windowed";
    EXPECT_EQ(Eval("gfx_full_screen(true)"), "");
    EXPECT_TRUE(g_engine.full_screen_toggle_requested);
    // The window is still windowed until the next RecreateIfNeeded.
    EXPECT_EQ(Eval("gfx_full_screen()"), "false") << "not before the next frame";
    RecreateIfNeeded();
    EXPECT_EQ(Eval("gfx_full_screen()"), "true");
    // After the recreate, SDL reports the desktop full-screen flag.
    EXPECT_TRUE(SDL_GetWindowFlags(GetAppWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
}

}  // namespace
