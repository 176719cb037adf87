#pragma once
// No C++ exception leaves a native function into Lua's C frames, where it would end in
// std::terminate: what a native throws (memory that ran out in a loader, say) ends the
// game through the fatal error path, naming the function, the script line that called it
// and, for memory, the file being loaded.
//   LuaGuarded          a native compiled inside the guard (for those with upvalues)
//   LuaPushGuarded      pushes a native as a closure that calls it inside the guard
//   LuaRegisterGuarded  the same, set as a global
//   LuaFailOnException  the fatal error for the exception being handled (catch blocks only)
#include <lua.hpp>

[[noreturn]] void LuaFailOnException(lua_State* L);

template <lua_CFunction function>
int LuaGuarded(lua_State* L) {
    try {
        return function(L);
    } catch (...) {
        LuaFailOnException(L);
    }
}

void LuaPushGuarded(lua_State* L, lua_CFunction function);
void LuaRegisterGuarded(lua_State* L, const char* name, lua_CFunction function);
