/*
 * Tests the text LuaErrorContext builds when a native is called from Lua: the function's own name,
 * the innermost script line and a traceback. A bound method and a global native store that text in
 * g_context, and each test runs a script and compares it. Further tests cover a method the engine
 * calls directly, a debug.traceback the script removed or made to raise, and the fatal message for
 * wrong arguments.
 */
#include "script/lua_error_context.h"

#include <gtest/gtest.h>

#include "object_fixture.h"

namespace {

// Set to "<not called>" by SetUp, so a case whose native never ran fails the comparison instead of
// matching an earlier test's text.
std::string g_context;

// A method and a plain function that record where they were called from.
class Probe : public GameClass {
public:
    static constexpr const char* kClassName = "Probe";
    static const MethodEntry<Probe> methods[];
    void registerMethods(lua_State* L) override {
        GameClass::registerMethods(L);
        LuaBinder<Probe>::registerMethods(L);
    }
    // Bound to Lua as "where" through the methods table below.
    int luaWhere(lua_State* L) {
        g_context = LuaErrorContext(L, "the detail");
        return 0;
    }
};

const MethodEntry<Probe> Probe::methods[] = {
    {"where", &Probe::luaWhere},
    {nullptr, nullptr},
};

int GlobalWhere(lua_State* L) {
    g_context = LuaErrorContext(L, "the detail");
    return 0;
}

class ErrorContextTest : public ObjectModelTest {
protected:
    void SetUp() override {
        ObjectModelTest::SetUp();
        LuaBinder<Probe>::Register(L);
        lua_register(L, "global_where", GlobalWhere);
        g_context = "<not called>";
    }
};

struct ContextCase {
    const char* name;
    const char* script;
    const char* expected;  // the text up to the traceback's first line
};

class ContextCases : public ErrorContextTest, public testing::WithParamInterface<ContextCase> {};

TEST_P(ContextCases, NamesTheFunctionAndTheInnermostScriptLine) {
    Run(GetParam().script);
    // Only the text before the traceback is compared; if the marker were missing, find gives npos
    // and substr takes the whole string.
    EXPECT_EQ(g_context.substr(0, g_context.find("\nstack traceback:")), GetParam().expected);
    // The first traceback frame must be the C native itself.
    EXPECT_NE(g_context.find("\nstack traceback:\n\t[C]: "), std::string::npos) << g_context;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ContextCases,
    testing::Values(
        ContextCase{"Method", "p = Probe()\n\np:where()", "Probe:where: the detail\nat [string \"p = Probe()...\"]:3"},
        // The method's own name, not the one it was called by.
        ContextCase{"Alias", "p = Probe() local f = p.where\nf(p)",
                    "Probe:where: the detail\nat [string \"p = Probe() local f = p.where...\"]:2"},
        ContextCase{"Global", "\nglobal_where()", "global_where: the detail\nat [string \"...\"]:2"},
        ContextCase{"InnermostScriptFunction", "local function inner(p)\n p:where()\nend\ninner(Probe())",
                    "Probe:where: the detail\nat [string \"local function inner(p)...\"]:2"},
        ContextCase{"InCoroutine", "local c = coroutine.create(function()\n Probe():where() end)\ncoroutine.resume(c)",
                    "Probe:where: the detail\nat [string \"local c = coroutine.create(function()...\"]:2"}),
    [](const testing::TestParamInfo<ContextCase>& info) { return info.param.name; });

TEST_F(ErrorContextTest, ACallbackTheEngineCallsStraightIntoAMethodHasNoScriptLine) {
    Run("p = Probe()");
    lua_getglobal(L, "p");
    lua_getfield(L, -1, "where");
    // Moves the function below the object, giving function then self, which pcall with one
    // argument requires.
    lua_insert(L, -2);
    ASSERT_EQ(lua_pcall(L, 1, 0, 0), 0);
    // Keeps the first two lines: "Probe:where: the detail\ncalled by the engine" from a text that
    // continues with the traceback.
    EXPECT_EQ(g_context.substr(0, g_context.find('\n', g_context.find('\n') + 1)),
              "Probe:where: the detail\ncalled by the engine");
    // The call must leave nothing on the Lua stack.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(ErrorContextTest, ATracebackTheScriptsRemovedOrBrokeIsLeftOut) {
    Run("debug.traceback = nil\nProbe():where()");
    EXPECT_EQ(g_context, "Probe:where: the detail\nat [string \"debug.traceback = nil...\"]:2");
    // Raising inside the traceback must not jump out through the native method.
    Run("debug.traceback = error\nProbe():where() after = 'yes'");
    EXPECT_EQ(g_context, "Probe:where: the detail\nat [string \"debug.traceback = error...\"]:2");
    // "after" is assigned only if the script carried on past the call, which shows the error
    // raised inside the traceback did not propagate.
    EXPECT_EQ(Global("after"), "yes");
    EXPECT_EQ(lua_gettop(L), 0);
}

struct WrongArgumentCase {
    const char* call;
    const char* text;  // a regular expression
};

class WrongArguments : public ObjectModelTest, public testing::WithParamInterface<WrongArgumentCase> {};
using WrongArgumentsDeathTest = WrongArguments;

// Makes gtest show the call text as the parameter in failure output.
void PrintTo(const WrongArgumentCase& c, std::ostream* out) { *out << c.call; }

TEST_P(WrongArgumentsDeathTest, TextNamesMethodArgumentAndLineAfterTheFixedText) {
    Run("leaf = TestLeaf()");
    EXPECT_EXIT(Run(std::string("local a\n") + GetParam().call), testing::ExitedWithCode(kExitFatal),
                std::string("ERROR AT lua_arguments.cpp, LINE [0-9]+:\nWrong argument for function\n") +
                    GetParam().text + "\nat \\[string \"local a...\"\\]:2\nstack traceback:\n\t\\[C\\]: in function");
}

INSTANTIATE_TEST_SUITE_P(
    Readers, WrongArgumentsDeathTest,
    // The object's own class, not the level that defines the method (GameClass).
    testing::Values(WrongArgumentCase{"leaf:set_z(a)", "TestLeaf:set_z: argument 1 \\(nil\\) is not a number"},
                    WrongArgumentCase{"leaf:schedule_call('f', a)",
                                      "TestLeaf:schedule_call: argument 2 \\(nil\\) is not a number"},
                    WrongArgumentCase{"leaf:set_z('twelve')",
                                      "TestLeaf:set_z: argument 1 \\(string\\) is not a number"},
                    WrongArgumentCase{"leaf:set_id({})",
                                      "TestLeaf:set_id: argument 1 \\(table\\) is not a string or a number"},
                    WrongArgumentCase{"leaf:set_enabled(0)",
                                      "TestLeaf:set_enabled: argument 1 \\(number\\) is not a boolean"},
                    WrongArgumentCase{"leaf:set_enabled()",
                                      "TestLeaf:set_enabled: argument 1 \\(no value\\) is not a boolean"}));

}  // namespace
