// A C++ exception out of a native function ends the game as a fatal error that names the
// function, the script line and (for memory) the file being loaded; a script's pcall
// cannot catch it, and it never reaches Lua's C frames.
#include "script/lua_guard.h"

#include <gtest/gtest.h>

#include <new>
#include <ostream>
#include <stdexcept>

#include "core/out_of_memory.h"
#include "object_fixture.h"

namespace {

int ThrowsBadAlloc(lua_State*) { throw std::bad_alloc(); }
int ThrowsLengthError(lua_State*) { throw std::length_error("vector::reserve"); }
int ThrowsAnInt(lua_State*) { throw 42; }

class Grower : public GameClass {
public:
    static constexpr const char* kClassName = "Grower";
    static const MethodEntry<Grower> methods[];
    void registerMethods(lua_State* L) override {
        GameClass::registerMethods(L);
        LuaBinder<Grower>::registerMethods(L);
    }
    int luaGrow(lua_State* L) { return ThrowsBadAlloc(L); }
};

const MethodEntry<Grower> Grower::methods[] = {
    {"grow", &Grower::luaGrow},
    {nullptr, nullptr},
};

struct GuardCase {
    const char* name;
    const char* call;      // the script's second line
    const char* expected;  // a regular expression
};

void PrintTo(const GuardCase& c, std::ostream* out) { *out << c.call; }

class GuardCases : public ObjectModelTest, public testing::WithParamInterface<GuardCase> {
protected:
    void SetUp() override {
        ObjectModelTest::SetUp();
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        LuaBinder<Grower>::Register(L);
        LuaRegisterGuarded(L, "throws_bad_alloc", ThrowsBadAlloc);
        LuaRegisterGuarded(L, "throws_length_error", ThrowsLengthError);
        LuaRegisterGuarded(L, "throws_an_int", ThrowsAnInt);
    }
};

TEST_P(GuardCases, EndAsAFatalErrorNamingTheFunctionAndTheLine) {
    EXPECT_EXIT(
        {
            NoteFileLoaded("fx/big.txt");
            Run(std::string("local a\n") + GetParam().call);
        },
        testing::ExitedWithCode(kExitFatal),
        std::string("ERROR AT lua_guard.cpp, LINE [0-9]+:\n") + GetParam().expected +
            "\nat \\[string \"local a...\"\\]:2\nstack traceback:");
}

INSTANTIATE_TEST_SUITE_P(
    Natives, GuardCases,
    testing::Values(GuardCase{"Memory", "throws_bad_alloc()", "throws_bad_alloc: out of memory while loading fx/big.txt"},
                    GuardCase{"InsidePcall", "pcall(throws_bad_alloc)", "\\?: out of memory while loading fx/big.txt"},
                    GuardCase{"Method", "Grower():grow()", "Grower:grow: out of memory while loading fx/big.txt"},
                    GuardCase{"OtherException", "throws_length_error()",
                              "throws_length_error: C\\+\\+ exception: vector::reserve"},
                    GuardCase{"NotAnException", "throws_an_int()", "throws_an_int: unknown C\\+\\+ exception"}),
    [](const testing::TestParamInfo<GuardCase>& info) { return info.param.name; });

// A guarded native that throws nothing is the native itself: results and script errors
// pass as they are.
int AddsOne(lua_State* L) {
    if (!lua_isnumber(L, 1)) return luaL_error(L, "not a number");
    lua_pushnumber(L, lua_tonumber(L, 1) + 1);
    return 1;
}

TEST_F(ObjectModelTest, AGuardedNativeReturnsAndRaisesAsItself) {
    LuaRegisterGuarded(L, "adds_one", AddsOne);
    Run("r = adds_one(41) ok, e = pcall(adds_one, 'x') ok = tostring(ok)");
    EXPECT_EQ(Number("r"), 42);
    EXPECT_EQ(Global("ok"), "false");
    EXPECT_NE(Global("e").find("not a number"), std::string::npos);
}

}  // namespace
