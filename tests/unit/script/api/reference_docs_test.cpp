// The reference in docs/ against the engine's own registration: every flat script
// function, every method of every script class, every configuration key, each named
// both ways (what the reference lacks, and what it names that the engine does not have).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "formats/start_files.h"
#include "reference_names.h"
#include "script/api/lua_api.h"
#include "script/components/bitmap_component.h"
#include "script/components/visual_component.h"
#include "script/lua_base.h"
#include "script/lua_bound.h"
#include "script/scene/root_component.h"
#include "script/scene/shape_component.h"

namespace {

// The docs folder of the source tree, from the VELK_SOURCE_DIR build definition.
const std::string kDocs = std::string(VELK_SOURCE_DIR) + "/docs/";

// Puts each difference on its own line indented by two spaces, for the failure message.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += "\n  " + line;
    return text;
}

// ---- the parser and the comparison, on small fixtures ----

TEST(ReferenceNames, ReadsOnlyWhatTheConventionsName) {
    // Only a level-3 heading whose text starts with a backticked name( counts, even before more
    // words or a CRLF; Class:method headings go to MethodHeadings instead; level 2 or 4, unticked
    // or inline headings are skipped; table keys come only from a backticked first cell, with or
    // without spaces around it.
    const std::string markdown =
        "# Title\n"
        "### `gfx_load_font(name, file, size)`\n"
        "### `kbd_down(key)` and more words\r\n"
        "## `not_a_function(level_two)`\n"
        "#### `too_deep(x)`\n"
        "### gfx_no_backticks(x)\n"
        "### `Layer:attach_object(object)`\n"
        "### `GameClass:set_x(value)`\n"
        "text ### `inline(x)`\n"
        "| `width` | number | 1024 | the virtual screen |\n"
        "|`dev_mode`|boolean|false|x|\n"
        "| width | number | unticked |\n"
        "| a | `second_cell` |\n";
    EXPECT_EQ(FunctionHeadings(markdown), (std::set<std::string>{"gfx_load_font", "kbd_down"}));
    EXPECT_EQ(MethodHeadings(markdown),
              (std::set<MethodName>{{"Layer", "attach_object"}, {"GameClass", "set_x"}}));
    EXPECT_EQ(TableKeys(markdown), (std::set<std::string>{"width", "dev_mode"}));
}

TEST(ReferenceNames, ASectionEndsAtTheNextHeadingOfItsLevelOrAbove) {
    // The section of "### Keys" takes in its "#### Detail" but stops at "### Environment"; "##
    // File" runs to the end, and a missing heading gives an empty section.
    const std::string markdown =
        "## File\n| `outside` |\n"
        "### Keys\r\n| `width` |\n#### Detail\n| `deeper` |\n"
        "### Environment\n| `HOME` |\n";
    EXPECT_EQ(TableKeys(Section(markdown, "### Keys")), (std::set<std::string>{"width", "deeper"}));
    EXPECT_EQ(TableKeys(Section(markdown, "## File")), (std::set<std::string>{"outside", "width", "deeper", "HOME"}));
    EXPECT_TRUE(Section(markdown, "### Missing").empty());
}

TEST(ReferenceNames, SetupKeysAreTheRowsUnderAClassHeading) {
    // Keys are read from rows under a level-2 heading that is a class name or ends with one in
    // parentheses; "Callbacks" and "Two words" name no class, and the value row under the ###
    // method heading is not a setup key.
    const std::string markdown =
        "## Callbacks\n| `on_update(self, dt)` | Layer |\n"
        "## Every object (GameClass)\n| `x` | number |\n### `GameClass:set_x(x)`\n| `value` | number |\n"
        "## Layer\n| `alpha` | number |\n"
        "## Two words\n| `loop` | word |\n";
    EXPECT_EQ(SetupKeyRows(markdown),
              (std::set<MethodName>{{"GameClass", "x"}, {"Layer", "alpha"}}));
}

TEST(ReferenceNames, NamesEachDifferenceBothWays) {
    // Names the engine has but the file lacks come first, then names the file has but the engine
    // lacks.
    EXPECT_EQ(NameDifferences({"log", "print", "msg"}, {"log", "msg", "gfx_gone"}, "x.md"),
              (std::vector<std::string>{"x.md lacks print", "x.md names gfx_gone, which the engine does not have"}));
    EXPECT_TRUE(NameDifferences({"a"}, {"a"}, "x.md").empty());
}

TEST(ReferenceNames, SharedMethodsCountForEveryClassUnderTheirOwner) {
    // Each class lists its name, its methods, and the owners it counts as: itself and its bases.
    const std::vector<RegisteredClass> classes = {
        {"Layer", {"set_x", "attach_object"}, {"Layer", "GameClass"}},
        {"TextComponent", {"set_x", "object", "set_text"}, {"TextComponent", "RootComponent", "GameClass"}},
        {"BoxShapeComponent", {"set_x", "object"}, {"BoxShapeComponent", "RootComponent", "GameClass"}},
    };
    struct Case {
        const char* what;
        std::set<MethodName> documented;
        std::vector<std::string> expected;
    };
    // A method documented under an owner counts for every class that has that owner and the
    // method; a class whose owners include RootComponent but which lacks the method is reported by
    // name.
    const Case cases[] = {
        {"each shared method once",
         {{"GameClass", "set_x"}, {"RootComponent", "object"}, {"Layer", "attach_object"}, {"TextComponent", "set_text"}},
         {}},
        {"a class's own method missing, a shared one missing",
         {{"GameClass", "set_x"}, {"Layer", "attach_object"}},
         {"x.md lacks TextComponent:object", "x.md lacks TextComponent:set_text", "x.md lacks BoxShapeComponent:object"}},
        {"a method under a base some of whose classes lack it",
         {{"GameClass", "set_x"}, {"RootComponent", "object"}, {"Layer", "attach_object"}, {"TextComponent", "set_text"},
          {"RootComponent", "set_text"}},
         {"x.md names RootComponent:set_text, which the engine does not have (not a method of BoxShapeComponent)"}},
        {"an owner that is no class",
         {{"GameClass", "set_x"}, {"RootComponent", "object"}, {"Layer", "attach_object"}, {"TextComponent", "set_text"},
          {"Sprite", "draw"}},
         {"x.md names Sprite:draw, which the engine does not have (no class or base is called Sprite)"}},
    };
    for (const Case& c : cases) EXPECT_EQ(MethodDifferences(classes, c.documented, "x.md"), c.expected) << c.what;
}

// ---- the engine's registration against the files in docs/ ----

// The bases whose methods the reference gives once, for every class derived from them.
struct Base {
    // A base's script class name and a test of whether an object derives from it.
    const char* name;
    bool (*holds)(LuaClass*);
};
template <class T>
constexpr Base BaseOf() {
    // The lambda captures nothing, so it converts to the plain function pointer that holds stores.
    return {T::kClassName, [](LuaClass* object) { return dynamic_cast<T*>(object) != nullptr; }};
}
const Base kBases[] = {BaseOf<GameClass>(), BaseOf<RootComponent>(), BaseOf<VisualComponent>(),
                       BaseOf<ShapeComponent>(), BaseOf<BitmapComponent>()};

class ReferenceDocs : public testing::Test {
protected:
    void SetUp() override {
        InitConfigDefaults();
        LuaCreateState();
        L = LuaGetState();
        RegisterLuaApi();
    }
    void TearDown() override {
        LuaCloseState();
        InitConfigDefaults();
    }

    // Every global the binder installed as a class constructor: a C function whose name
    // keys a metatable with a finaliser in the registry.
    std::vector<std::string> ConstructorNames() {
        std::vector<std::string> names;
        lua_pushnil(L);
        while (lua_next(L, LUA_GLOBALSINDEX)) {
            if (lua_type(L, -2) == LUA_TSTRING && lua_iscfunction(L, -1)) names.emplace_back(lua_tostring(L, -2));
            lua_pop(L, 1);
        }
        // Keeps only the names for which luaL_getmetatable finds a table whose __gc is a function;
        // lua_settop(L, 0) clears whatever was pushed for the check.
        std::erase_if(names, [this](const std::string& name) {
            luaL_getmetatable(L, name.c_str());
            const bool metatable = lua_istable(L, -1);
            if (metatable) lua_getfield(L, -1, "__gc");
            const bool finaliser = metatable && lua_isfunction(L, -1);
            lua_settop(L, 0);
            return !finaliser;
        });
        return names;
    }

    // A new object of the class: the functions of its table, and the bases it derives from.
    RegisteredClass Construct(const std::string& name) {
        // The class is its own owner, so methods documented under its own name match.
        RegisteredClass c{name, {}, {name}};
        lua_getglobal(L, name.c_str());
        // The constructor is called with no arguments; the object's table holds its methods under
        // string keys and the native object at index 0.
        lua_call(L, 0, 1);
        lua_pushnil(L);
        while (lua_next(L, -2)) {
            if (lua_type(L, -2) == LUA_TSTRING && lua_isfunction(L, -1)) c.methods.insert(lua_tostring(L, -2));
            lua_pop(L, 1);
        }
        lua_rawgeti(L, -1, 0);
        LuaClass* object = LuaToObject(L, -1);
        EXPECT_NE(object, nullptr) << name;
        // Each base that the native object derives from, by dynamic_cast, becomes an owner.
        for (const Base& base : kBases)
            if (object && base.holds(object)) c.owners.insert(base.name);
        lua_settop(L, 0);
        return c;
    }

    lua_State* L = nullptr;
};

TEST_F(ReferenceDocs, EveryScriptFunctionIsDocumented) {
    std::set<std::string> registered;
    // Each flat function must also be installed as a C function global under its name.
    for (const luaL_Reg& function : LuaApiFlatFunctions()) {
        registered.insert(function.name);
        lua_getglobal(L, function.name);
        EXPECT_TRUE(lua_iscfunction(L, -1)) << function.name << " is not installed";
        lua_pop(L, 1);
    }
    std::set<std::string> documented;
    // Function headings from both API files are merged before the comparison.
    for (const char* file : {"graphics-api.md", "script-api.md"}) {
        const std::string text = ReadTextFile(kDocs + file);
        EXPECT_FALSE(text.empty()) << "docs/" << file << " is missing";
        documented.merge(FunctionHeadings(text));
    }
    const std::vector<std::string> lines = NameDifferences(registered, documented, "docs/*-api.md");
    EXPECT_TRUE(lines.empty()) << Lines(lines);
}

TEST_F(ReferenceDocs, EveryMethodOfEveryScriptClassIsDocumented) {
    std::vector<RegisteredClass> classes;
    for (const std::string& name : ConstructorNames()) classes.push_back(Construct(name));
    ASSERT_FALSE(classes.empty());
    const std::string text = ReadTextFile(kDocs + "classes.md");
    ASSERT_FALSE(text.empty()) << "docs/classes.md is missing";
    const std::vector<std::string> lines = MethodDifferences(classes, MethodHeadings(text), "docs/classes.md");
    EXPECT_TRUE(lines.empty()) << Lines(lines);
}

TEST_F(ReferenceDocs, EverySetupKeyOfEveryScriptClassIsDocumented) {
    std::vector<RegisteredClass> classes;
    // The class is constructed only for its owners, and its methods are replaced with its setup
    // keys, which the comparison calls "setup key".
    for (const SetupKeyList* keys : ScriptClassSetupKeys()) {
        RegisteredClass c = Construct(keys->className());
        c.methods.clear();
        for (const std::string_view key : keys->all()) c.methods.emplace(key);
        classes.push_back(std::move(c));
    }
    ASSERT_FALSE(classes.empty());
    const std::string text = ReadTextFile(kDocs + "classes.md");
    ASSERT_FALSE(text.empty()) << "docs/classes.md is missing";
    const std::vector<std::string> lines = MethodDifferences(classes, SetupKeyRows(text), "docs/classes.md", "setup key");
    EXPECT_TRUE(lines.empty()) << Lines(lines);
}

TEST_F(ReferenceDocs, EveryConfigurationKeyIsDocumented) {
    const std::vector<std::string_view> known = KnownConfigKeys();
    const std::set<std::string> registered(known.begin(), known.end());
    const std::string text = ReadTextFile(kDocs + "configuration.md");
    ASSERT_FALSE(text.empty()) << "docs/configuration.md is missing";
    // Only tables under "### Keys" in the configuration reference count as configuration keys.
    const std::vector<std::string> lines = NameDifferences(registered, TableKeys(Section(text, "### Keys")), "docs/configuration.md");
    EXPECT_TRUE(lines.empty()) << Lines(lines);
}

}  // namespace
