#pragma once
// Where a native function that the scripts called stands, for the text of a fatal error
// it raises: which function, the script line that led to it and the traceback.
#include <lua.hpp>

#include <string>

// Called from inside the running native function (never from a message handler):
//   "<function>: <detail>\n<position>\nstack traceback:\n..."
// <function> is "Class:method" for a method of a script object ("Scene:update"), else
// the name the caller used ("gfx_render_box"), else "?". <position> is "at file:line" of
// the innermost script function on the stack, or "called by the engine" when none is
// (a callback the engine called straight into a native method). The traceback is the one
// script errors carry, left out when the scripts removed or broke debug.traceback.
// Worked out under protection, so no script error jumps out through the caller's frames;
// when even the first line cannot be made (memory), "?: <detail>".
std::string LuaErrorContext(lua_State* L, const char* detail);

// "stack traceback:\n..." from the running native function down, as script errors
// carry it; empty when the scripts removed or broke debug.traceback. Under protection.
std::string LuaRunningTraceback(lua_State* L);
