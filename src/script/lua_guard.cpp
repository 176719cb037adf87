/*
 * Keeps C++ exceptions from crossing into Lua's frames. LuaGuarded wraps a native in a catch-all,
 * and LuaPushGuarded stores a plain native as the light-userdata upvalue of a guarded trampoline
 * closure. LuaFailOnException names the exception and ends the game.
 */
#include "script/lua_guard.h"

#include <exception>
#include <new>

#include "core/log.h"
#include "core/out_of_memory.h"
#include "script/lua_error_context.h"

namespace {

// The closure's one upvalue is the native it stands for.
int CallUpvalueFunction(lua_State* L) {
    const auto function = reinterpret_cast<lua_CFunction>(lua_touserdata(L, lua_upvalueindex(1)));
    return function(L);
}

}  // namespace

void LuaFailOnException(lua_State* L) {
    std::string detail;
    try {
        // Rethrows the exception being handled so that the catch clauses below can tell its kind.
        throw;
    } catch (const std::bad_alloc&) {
        detail = OutOfMemoryText();
    } catch (const std::exception& e) {
        detail = std::string("C++ exception: ") + e.what();
    } catch (...) {
        detail = "unknown C++ exception";
    }
    VELK_ERROR("%s", LuaErrorContext(L, detail.c_str()).c_str());
}

void LuaPushGuarded(lua_State* L, lua_CFunction function) {
    lua_pushlightuserdata(L, reinterpret_cast<void*>(function));
    lua_pushcclosure(L, LuaGuarded<CallUpvalueFunction>, 1);
}

void LuaRegisterGuarded(lua_State* L, const char* name, lua_CFunction function) {
    LuaPushGuarded(L, function);
    lua_setglobal(L, name);
}
