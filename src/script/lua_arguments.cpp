/*
 * Reads script arguments from the Lua stack. The Read functions fall back to a default on any
 * wrong type, while the LuaArg functions stop the game through StopWithWrongArgument. Both kinds
 * read numeric strings as numbers and numbers as text. Warnings about unused or extra arguments go
 * through WarnedOnce, so a repeated call does not flood the log.
 */
#include "script/lua_arguments.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/log.h"
#include "core/warned_once.h"
#include "graphics/hex_color.h"
#include "script/lua_error_context.h"

namespace {

constexpr const char* kWrongArgument = "Wrong argument for function";

// The fatal text leads with kWrongArgument, then names the method, the argument and the
// script line. Arguments count from the first after the object, as `obj:method(a)` reads.
[[noreturn]] void StopWithWrongArgument(lua_State* L, int index, const char* expected, int line) {
    // A longer detail is cut to fit the buffer. For `obj:set_x("a")` read as a number, the detail
    // reads "argument 1 (string) is not a number".
    char detail[96];
    std::snprintf(detail, sizeof detail, "argument %d (%s) is not %s", index - 1, luaL_typename(L, index), expected);
    const std::string context = LuaErrorContext(L, detail);
    // The function is declared [[noreturn]], so it depends on LogError ending the run; the line
    // given is the caller's own.
    LogError(__FILE__, line, "%s\n%s", kWrongArgument, context.c_str());
}

}  // namespace

const char* ReadStringArgument(lua_State* L, int index) {
    const int type = lua_type(L, index);
    // Booleans and nil give null rather than text, and a number is turned into a string in its
    // stack slot.
    return type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(L, index) : nullptr;
}

std::optional<std::string_view> ReadBytesArgument(lua_State* L, int index) {
    const int type = lua_type(L, index);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return std::nullopt;
    std::size_t length = 0;
    // The length counts embedded zero bytes that a C string would stop at.
    const char* bytes = lua_tolstring(L, index, &length);
    return std::string_view(bytes, length);
}

bool ReadBooleanArgument(lua_State* L, int index, bool fallback) {
    // Only a real boolean counts: nil or 0 gives the fallback, not false.
    return lua_isboolean(L, index) ? lua_toboolean(L, index) != 0 : fallback;
}

double ReadNumberArgument(lua_State* L, int index, double fallback) {
    return lua_isnumber(L, index) ? lua_tonumber(L, index) : fallback;
}

int ReadRoundedArgument(lua_State* L, int index, int fallback) {
    const double value = ReadNumberArgument(L, index, fallback);
    // Out of range (and NaN) would be undefined as an int: clamp to what an int holds.
    if (!(value > INT_MIN)) return INT_MIN;
    if (!(value < INT_MAX)) return INT_MAX;
    // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(value));
}

uint32_t ReadColorArgument(lua_State* L, int colorIndex, int alphaIndex, uint32_t defaultColor, float defaultAlpha) {
    const float alpha = static_cast<float>(ReadNumberArgument(L, alphaIndex, defaultAlpha));
    return MakeColorARGB(ReadStringArgument(L, colorIndex), defaultColor, alpha);
}

const char* LuaArgString(lua_State* L) {
    const int type = lua_type(L, 2);
    // Always argument 2, the first one after the object.
    if (type != LUA_TSTRING && type != LUA_TNUMBER) StopWithWrongArgument(L, 2, "a string or a number", __LINE__);
    return lua_tostring(L, 2);
}

float LuaArgNumber(lua_State* L, int index) {
    if (!lua_isnumber(L, index)) StopWithWrongArgument(L, index, "a number", __LINE__);
    return static_cast<float>(lua_tonumber(L, index));
}

float LuaArgNumberOr(lua_State* L, int index, float fallback) {
    if (lua_isnumber(L, index)) return static_cast<float>(lua_tonumber(L, index));
    // A missing argument or nil falls back without a word; any other type is warned of.
    if (!lua_isnoneornil(L, index)) WarnOfIgnoredArgument(L, index, "a number");
    return fallback;
}

bool LuaArgBool(lua_State* L) {
    if (lua_type(L, 2) != LUA_TBOOLEAN) StopWithWrongArgument(L, 2, "a boolean", __LINE__);
    return lua_toboolean(L, 2);
}

void WarnOfIgnoredArgument(lua_State* L, int index, const char* expected) {
    static WarnedOnce warned;
    // Keyed by the argument's position.
    if (!warned.firstAtScriptLine(std::to_string(index))) return;
    // Only string values are quoted, as in `Argument 1 is string "abc", not a number`.
    const char* text = lua_type(L, index) == LUA_TSTRING ? lua_tostring(L, index) : nullptr;
    VELK_WARNING("Argument %d is %s%s%s%s, not %s: it is ignored", index - 1, luaL_typename(L, index),
                 text ? " \"" : "", text ? text : "", text ? "\"" : "", expected);
}

void WarnOfExtraArguments(lua_State* L, int lastIndex) {
    const int given = lua_gettop(L);
    static WarnedOnce warned;
    // With lastIndex 3 and four values on the stack, it reads "3 arguments given where 2 are
    // read".
    if (given > lastIndex && warned.firstAtScriptLine(""))
        VELK_WARNING("%d arguments given where %d are read: the rest are ignored", given - 1, lastIndex - 1);
}

int PushBoolean(lua_State* L, bool value) {
    lua_pushboolean(L, value);
    return 1;
}
