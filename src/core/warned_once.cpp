/*
 * Remembers every key already warned of in dev mode; the script-line form prefixes the running
 * script position so each line warns once.
 */
#include "core/warned_once.h"

#include <string>

#include "core/config.h"
#include "core/log_context.h"

bool WarnedOnce::first(std::string_view key) {
    if (!g_config.dev_mode || keys_.find(key) != keys_.end()) return false;
    keys_.emplace(key);
    return true;
}

bool WarnedOnce::firstAtScriptLine(std::string_view key) {
    return g_config.dev_mode && first(CurrentScriptPosition() + "\n" + std::string(key));
}
