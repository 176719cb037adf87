#include "script/lua_error_context.h"

#include "script/lua_base.h"
#include "script/lua_bound.h"
#include "script/script_position.h"

namespace {

// Stack levels as seen from Describe, which runs under lua_cpcall above the native
// function.
constexpr int kRunningLevel = 1;

struct Request {
    const char* detail;
    std::string text;
};

// Pushes "Class:method" for a binder's closure called on its object, else the caller's
// name for the function, else "?".
void PushFunctionName(lua_State* L, lua_Debug& running) {
    const int base = lua_gettop(L);
    lua_getinfo(L, "fn", &running);
    const bool named = lua_getupvalue(L, base + 1, 2) && lua_type(L, -1) == LUA_TSTRING;
    const char* method = named ? lua_tostring(L, -1) : nullptr;
    const char* className = lua_getlocal(L, &running, 1) ? LuaObjectClassName(L, -1) : nullptr;
    if (method && className) {
        lua_pushfstring(L, "%s:%s", className, method);
    } else {
        lua_pushstring(L, running.name ? running.name : "?");
    }
    lua_replace(L, base + 1);
    lua_settop(L, base + 1);
}

void PushPosition(lua_State* L) {
    const std::string position = LuaScriptPosition(L, kRunningLevel + 1);
    if (position.empty()) {
        lua_pushliteral(L, "called by the engine");
    } else {
        lua_pushfstring(L, "at %s", position.c_str());
    }
}

void CopyTop(lua_State* L, std::string& text) {
    std::size_t size = 0;
    if (const char* top = lua_tolstring(L, -1, &size)) text.assign(top, size);
}

// Under lua_cpcall: a Lua error anywhere in here lands there, never in the native
// function's frames.
int Describe(lua_State* L) {
    auto* request = static_cast<Request*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    lua_Debug running;
    if (!lua_getstack(L, kRunningLevel, &running)) return 0;
    PushFunctionName(L, running);
    lua_pushfstring(L, ": %s\n", request->detail);
    PushPosition(L);
    lua_concat(L, 3);
    // Kept should the traceback fail (a script's own debug.traceback may raise).
    CopyTop(L, request->text);
    // Level 2 as LuaTraceback counts it from here is the native function.
    LuaTraceback(L);
    CopyTop(L, request->text);
    return 0;
}

// Under lua_cpcall, as Describe.
int Trace(lua_State* L) {
    auto* text = static_cast<std::string*>(lua_touserdata(L, 1));
    lua_settop(L, 0);
    lua_pushliteral(L, "");
    LuaTraceback(L);
    CopyTop(L, *text);
    return 0;
}

}  // namespace

std::string LuaRunningTraceback(lua_State* L) {
    std::string text;
    if (lua_cpcall(L, Trace, &text) != 0) lua_pop(L, 1);
    // debug.traceback leads with a line break after the empty message.
    if (!text.empty() && text.front() == '\n') text.erase(0, 1);
    return text;
}

std::string LuaErrorContext(lua_State* L, const char* detail) {
    Request request{detail, {}};
    if (lua_cpcall(L, Describe, &request) != 0) lua_pop(L, 1);
    return request.text.empty() ? std::string("?: ") + detail : request.text;
}
