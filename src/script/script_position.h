#pragma once
// Where the scripts stand, for the texts of warnings and fatal errors:
//   LuaScriptPosition            "<script>:<line>" of the innermost script function at or
//                                above a stack level, as tracebacks write it; empty when none
//   InstallScriptPositionSource  lets the log name the line of the running script, and
//                                trace its stack under a fatal error (on the thread that
//                                installed it: the state is that thread's alone)
//   ResumedCoroutine             while it lives, the coroutine runs in place of its resumer;
//                                an error that jumps past one leaves it recorded, so where
//                                such errors land and the game goes on, the record is cut
//                                back to the mark taken before (forgetAbove)
#include <lua.hpp>

#include <cstddef>
#include <string>

std::string LuaScriptPosition(lua_State* L, int level);
void InstallScriptPositionSource();

class ResumedCoroutine {
public:
    explicit ResumedCoroutine(lua_State* coroutine);
    ~ResumedCoroutine();
    ResumedCoroutine(const ResumedCoroutine&) = delete;
    ResumedCoroutine& operator=(const ResumedCoroutine&) = delete;

    static std::size_t count();
    static void forgetAbove(std::size_t mark);

private:
    std::size_t mark_;
};
