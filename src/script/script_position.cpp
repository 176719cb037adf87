/*
 * Lets log and fatal-error texts name the running script line. The installed sources ask the
 * innermost resumed coroutine for its position or traceback, or the main state when no coroutine
 * runs. Each ResumedCoroutine pushes onto a shared stack when constructed and cuts the stack back
 * to its mark when destroyed, so nested resumes unwind in order.
 */
#include "script/script_position.h"

#include <thread>
#include <vector>

#include "core/log_context.h"
#include "script/lua_base.h"
#include "script/lua_error_context.h"

namespace {

std::thread::id g_scriptThread;
// Innermost last; the main state runs below them all.
std::vector<lua_State*> g_resumed;

lua_State* RunningState() { return g_resumed.empty() ? LuaGetState() : g_resumed.back(); }

std::string RunningScriptPosition() {
    // Calls from any thread other than the installing one get no position, because the Lua state
    // belongs to that thread.
    if (std::this_thread::get_id() != g_scriptThread) return {};
    lua_State* L = RunningState();
    return L ? LuaScriptPosition(L, 0) : std::string();
}

std::string RunningScriptTraceback() {
    if (std::this_thread::get_id() != g_scriptThread) return {};
    lua_State* L = RunningState();
    // A traceback is written only when some frame has a line, so a stack of native frames adds
    // nothing to the error.
    return L && !LuaScriptPosition(L, 0).empty() ? LuaRunningTraceback(L) : std::string();
}

}  // namespace

std::string LuaScriptPosition(lua_State* L, int level) {
    lua_Debug frame;
    // Walks outward from `level`, skipping frames with no current line such as C functions, and
    // returns the first frame that has one. For example, level 0 inside a C binding yields its Lua
    // caller.
    for (; lua_getstack(L, level, &frame); ++level) {
        lua_getinfo(L, "Sl", &frame);
        if (frame.currentline > 0) return std::string(frame.short_src) + ":" + std::to_string(frame.currentline);
    }
    return {};
}

void InstallScriptPositionSource() {
    g_resumed.clear();  // a state closed before leaves none running
    g_scriptThread = std::this_thread::get_id();
    SetScriptPositionSource(RunningScriptPosition);
    SetScriptTracebackSource(RunningScriptTraceback);
}

ResumedCoroutine::ResumedCoroutine(lua_State* coroutine) : mark_(g_resumed.size()) { g_resumed.push_back(coroutine); }

ResumedCoroutine::~ResumedCoroutine() { forgetAbove(mark_); }

std::size_t ResumedCoroutine::count() { return g_resumed.size(); }

void ResumedCoroutine::forgetAbove(std::size_t mark) {
    // Only ever shrinks the stack; a mark at or above the current size changes nothing.
    if (g_resumed.size() > mark) g_resumed.resize(mark);
}
