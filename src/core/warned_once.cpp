#include "core/warned_once.h"

#include "core/config.h"

bool WarnedOnce::first(std::string_view key) {
    if (!g_config.dev_mode || keys_.find(key) != keys_.end()) return false;
    keys_.emplace(key);
    return true;
}
