// Definition keys that no class reads: named in dev_mode, once per class and key; and the
// lists of keys every registered script class reads, as a test of the reference reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/log.h"
#include "scene_fixture.h"
#include "script/api/lua_api.h"

namespace {

std::string g_warnings;

void CollectWarnings(const char* text, int kind) {
    if (kind == kConsoleLogEcho && std::string(text).starts_with("WARNING")) g_warnings += text;
}

class SetupKeys : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        g_config.dev_mode = true;
        g_warnings.clear();
        SetConsoleSink(CollectWarnings);
    }
    void TearDown() override {
        SetConsoleSink(nullptr);
        SceneTest::TearDown();
    }
};

struct DefinitionCase {
    const char* code;
    const char* warning;  // empty: none
};

TEST_F(SetupKeys, OnlyKeysTheClassDoesNotReadAreNamed) {
    const DefinitionCase cases[] = {
        {"GameObject():setup{scael = 2}", "GameObject setup: unknown key \"scael\""},
        {"GameObject():setup{scale = 2, on_left_click = 'f', alpha = '0=0 1=1', kill_timer = 3}", ""},
        // The base classes' keys count, and so do a part's (the fit of a rectangle).
        {"RectangleComponent():setup{id = 'r', fit_to_component = '*', padding = 2, color = 'ff0000'}", ""},
        {"RectangleComponent():setup{w = 1, h = 1, paddng = 2}", "RectangleComponent setup: unknown key \"paddng\""},
        // A key of another class is no key of this one.
        {"Layer():setup{solo_update = true, kill_timer = 1}", "Layer setup: unknown key \"kill_timer\""},
        // The array part of a table names no key.
        {"Layer():setup{1, 2}", ""},
        // Any key with a text value names an animation; one with another value is a mistake.
        {"AnimatedBitmapComponent():setup{walk = 'fps=10 ping', x = 1}", ""},
        {"AnimatedBitmapComponent():setup{walk = 'ping', run = {}}", "AnimatedBitmapComponent setup: unknown key \"run\""},
    };
    for (const DefinitionCase& c : cases) {
        g_warnings.clear();
        Run(c.code);
        if (*c.warning) {
            EXPECT_NE(g_warnings.find(c.warning), std::string::npos) << c.code << "\n" << g_warnings;
            EXPECT_NE(g_warnings.find("at [string \""), std::string::npos) << "names the script line: " << g_warnings;
        } else {
            EXPECT_EQ(g_warnings, "") << c.code;
        }
    }
}

TEST_F(SetupKeys, EachClassAndKeyIsNamedOnceAndNeverOutsideDevMode) {
    Run("for i = 1, 3 do GameObject():setup{colour = 1} end Layer():setup{colour = 1}");
    const auto count = [](const std::string& text) {
        std::size_t n = 0;
        for (std::size_t at = g_warnings.find(text); at != std::string::npos; at = g_warnings.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("GameObject setup: unknown key \"colour\""), 1u) << g_warnings;
    EXPECT_EQ(count("Layer setup: unknown key \"colour\""), 1u) << g_warnings;
    g_config.dev_mode = false;
    g_warnings.clear();
    Run("GameObject():setup{released = 1}");
    EXPECT_EQ(g_warnings, "");
}

TEST_F(SetupKeys, EveryRegisteredClassListsItsOwnAndInheritedKeys) {
    const std::vector<const SetupKeyList*> lists = ScriptClassSetupKeys();
    ASSERT_FALSE(lists.empty());
    for (const SetupKeyList* list : lists) {
        lua_getglobal(L, list->className());
        EXPECT_TRUE(lua_iscfunction(L, -1)) << list->className() << " is a registered class";
        lua_pop(L, 1);
        const std::vector<std::string_view> keys = list->all();
        EXPECT_NE(std::find(keys.begin(), keys.end(), "id"), keys.end()) << list->className();
        for (const std::string_view key : keys) EXPECT_TRUE(list->has(key)) << key;
    }
    const auto keysOf = [&](std::string_view name) {
        for (const SetupKeyList* list : lists)
            if (name == list->className()) return list->all();
        return std::vector<std::string_view>();
    };
    const std::vector<std::string_view> grid = keysOf("AnimatedGridComponent");
    for (const char* key : {"rows", "bitmap", "blending", "exclude_from_shape", "scale"})
        EXPECT_NE(std::find(grid.begin(), grid.end(), key), grid.end()) << key;
    const std::vector<std::string_view> rectangle = keysOf("RectangleComponent");
    EXPECT_NE(std::find(rectangle.begin(), rectangle.end(), "fit_to_component"), rectangle.end());
    const std::vector<std::string_view> object = keysOf("GameObject");
    EXPECT_NE(std::find(object.begin(), object.end(), "on_right_down"), object.end());
}

}  // namespace
