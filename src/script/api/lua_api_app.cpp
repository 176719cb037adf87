/*
 * Lua-callable functions that request quitting, report whether the app is active, write to the log
 * or the console, and show message boxes. Numbered messages share one process-wide set of silenced
 * ids, so once the user answers Abort or Ignore for an id, later messages with that id are dropped
 * without a box.
 */
#include "script/api/lua_api_app.h"

#include <string>
#include <unordered_set>

#include "core/app_state.h"
#include "core/log.h"
#include "core/string_utils.h"
#include "platform/linux/events.h"
#include "platform/linux/message_box.h"
#include "platform/linux/window.h"
#include "script/api/lua_api.h"
#include "script/lua_arguments.h"

namespace {

// Units of decoded text a message keeps; the byte buffer below allows four bytes for each unit,
// plus a terminator.
constexpr std::size_t kMessageUnits = 1023;

// The text as a message box shows it: at most 1023 characters.
std::string MessageText(const char* text) {
    char32_t units[kMessageUnits + 1];
    DecodeUtf8(text, units, kMessageUnits);
    char bytes[kMessageUnits * 4 + 1];
    return std::string(bytes, EncodeUtf8(units, bytes, sizeof bytes));
}

// Ids answered with Abort or Ignore; they stay quiet until the process ends.
std::unordered_set<int>& SilencedIds() {
    static std::unordered_set<int> ids;
    return ids;
}

// An id below 1 shows a plain information box that can never be silenced; Retry silences nothing,
// so the same id shows again the next time.
void ShowScriptMessage(const char* text, int id) {
    if (id < 1) {
        ShowMessageBox(MessageText(text), "VELK message", MessageBoxKind::Information, GetAppWindow());
        return;
    }
    if (SilencedIds().count(id)) return;
    const std::string caption = "VELK message [" + std::to_string(id) + "]";
    const MessageBoxAnswer answer =
        ShowMessageBox(MessageText(text), caption, MessageBoxKind::AbortRetryIgnore, GetAppWindow());
    if (answer == MessageBoxAnswer::Abort || answer == MessageBoxAnswer::Ignore) SilencedIds().insert(id);
    if (answer == MessageBoxAnswer::Abort) PostCloseRequest();
}

}  // namespace

int Api_sys_exit(lua_State*) {
    g_app.quit_requested = true;
    return 0;
}

int Api_app_active(lua_State* L) {
    lua_pushboolean(L, g_app.active);
    return 1;
}

int Api_log(lua_State* L) {
    if (const char* text = ReadStringArgument(L, 1)) LogPrintf("%s", text);
    return 0;
}

int Api_print(lua_State* L) {
    if (const char* text = ReadStringArgument(L, 1)) PrintToConsole(text, kConsolePrint);
    return 0;
}

int Api_msg(lua_State* L) {
    const char* text = ReadStringArgument(L, 1);
    // A missing or non-string text shows an empty box; a missing id reads 0, which gives the
    // unsilenceable information box.
    ShowScriptMessage(text ? text : "", ReadRoundedArgument(L, 2, 0));
    return 0;
}
