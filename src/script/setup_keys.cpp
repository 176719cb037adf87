/*
 * Lists a class's setup keys and, in dev_mode, warns about definition keys that setup never reads
 * or values it passes over. all() flattens the base and part lists recursively, ahead of the
 * class's own keys. Both warnings go through a WarnedOnce, so each class and key, or each script
 * line and key, is reported only once.
 */
#include "script/setup_keys.h"

#include <lua.hpp>

#include <string>

#include "core/config.h"
#include "core/log.h"
#include "core/warned_once.h"

std::vector<std::string_view> SetupKeyList::all() const {
    std::vector<std::string_view> keys;
    for (const SetupKeyList* list : {base_, part_})
        if (list) {
            const std::vector<std::string_view> inherited = list->all();
            keys.insert(keys.end(), inherited.begin(), inherited.end());
        }
    keys.insert(keys.end(), own_.begin(), own_.end());
    return keys;
}

// A misspelt key reads as absent and its value goes unused without a word.
void WarnOfUnknownSetupKeys(lua_State* L, const SetupKeyList& keys, bool takesTextKeys) {
    // lua_next needs the table's absolute index, because the stack grows while the walk runs.
    const int table = lua_gettop(L);
    if (!g_config.dev_mode || !lua_istable(L, table)) return;
    static WarnedOnce warned;
    lua_pushnil(L);
    while (lua_next(L, table)) {
        const int valueType = lua_type(L, -1);
        // With takesTextKeys, a string or number value marks a free-form text entry, so its key is
        // not checked.
        const bool text = valueType == LUA_TSTRING || valueType == LUA_TNUMBER;
        // Only string keys are read as text, because lua_tolstring on a number key would convert
        // it in place and break lua_next.
        if (lua_type(L, -2) == LUA_TSTRING && !(takesTextKeys && text)) {
            std::size_t size = 0;
            const char* data = lua_tolstring(L, -2, &size);
            const std::string key(data, size);
            if (!keys.has(key) && warned.first(std::string(keys.className()) + "\n" + key))
                VELK_WARNING("%s setup: unknown key \"%s\" is ignored (a misspelt key reads as absent)",
                             keys.className(), key.c_str());
        }
        // Pops the value and leaves the key on the stack for lua_next to step from.
        lua_pop(L, 1);
    }
}

void WarnOfIgnoredSetupValue(const char* key, const char* typeName, const char* expected) {
    static WarnedOnce warned;
    if (warned.firstAtScriptLine(key))
        VELK_WARNING("setup key \"%s\" is a %s, not %s: it is ignored", key, typeName, expected);
}
