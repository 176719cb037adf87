/*
 * Lua bindings that pass network requests to the shared net manager. A script starts a GET or a
 * POST by URL and gets back an integer request id, or 0 when no URL is given. It then adds POST
 * fields, ends the POST, polls the status, reads the output and releases the id. Each call after
 * the start reads that id as its first argument, rounded to an integer with 0 as the fallback.
 * Opening a web address instead minimizes the app window and hands the address to the platform
 * browser.
 */
#include "script/api/lua_api_net.h"

#include <cstring>

#include "core/log.h"
#include "net/net_manager.h"
#include "platform/linux/web_browser.h"
#include "platform/linux/window.h"
#include "script/lua_arguments.h"

namespace {

int32_t ReadRequestId(lua_State* L) {
    return ReadRoundedArgument(L, 1, 0);
}

}  // namespace

int Api_net_open_web(lua_State* L) {
    const char* address = ReadStringArgument(L, 1);
    LogPrintf("net_open_web: %s", address ? address : "");
    // An absent or empty address is still logged, but it opens nothing and leaves the window as it
    // is.
    if (!address || !*address) return 0;
    MinimizeAppWindow();
    OpenWebAddress(address);
    return 0;
}

int Api_net_get(lua_State* L) {
    const char* url = ReadStringArgument(L, 1);
    lua_pushinteger(L, url ? GetNetManager().Get(url, ReadStringArgument(L, 2), ReadStringArgument(L, 3)) : 0);
    return 1;
}

int Api_net_post_begin(lua_State* L) {
    const char* url = ReadStringArgument(L, 1);
    lua_pushinteger(L, url ? GetNetManager().PostBegin(url, ReadStringArgument(L, 2), ReadStringArgument(L, 3)) : 0);
    return 1;
}

// Keys and values are bytes: a zero byte is escaped like any other.
int Api_net_post_value(lua_State* L) {
    const std::optional<std::string_view> key = ReadBytesArgument(L, 2);
    const std::optional<std::string_view> value = ReadBytesArgument(L, 3);
    // If the key or the value is not readable as bytes, false is pushed and the manager is never
    // asked.
    lua_pushboolean(L, key && value && GetNetManager().PostValue(ReadRequestId(L), *key, *value));
    return 1;
}

int Api_net_post_end(lua_State* L) {
    lua_pushboolean(L, GetNetManager().PostEnd(ReadRequestId(L), ReadBooleanArgument(L, 2, true)));
    return 1;
}

int Api_net_status(lua_State* L) {
    static constexpr const char* kStateNames[] = {"idle", "busy", "ok", "error"};
    // The status enum indexes the name table directly, so its order must stay idle, busy, ok,
    // error with values 0 to 3.
    lua_pushstring(L, kStateNames[static_cast<int>(GetNetManager().Status(ReadRequestId(L)))]);
    return 1;
}

int Api_net_output(lua_State* L) {
    std::size_t length = 0;
    const char* bytes = GetNetManager().Output(ReadRequestId(L), &length);
    // An id with no output gives nil rather than an empty string.
    if (!bytes) {
        lua_pushnil(L);
        return 1;
    }
    // As text the string ends at the first zero byte.
    if (ReadBooleanArgument(L, 2, true)) length = strnlen(bytes, length);
    // In the default text mode, output "ab\0cd" of length 5 is pushed as "ab"; a false second
    // argument pushes all five bytes.
    lua_pushlstring(L, bytes, length);
    return 1;
}

int Api_net_release(lua_State* L) {
    lua_pushboolean(L, GetNetManager().Release(ReadRequestId(L)));
    return 1;
}
