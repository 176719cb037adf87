/*
 * Runs the engine's hot keys from the frame's key tables, where a struck key counts only on its
 * first press and a held key counts while it is down. Each handler checks its modifier or dev_mode
 * first and returns early, so without it every key behind that check is ignored.
 */
#include "app/hot_keys.h"

#include "core/app_state.h"
#include "core/config.h"
#include "core/input.h"
#include "core/log.h"
#include "core/profile.h"
#include "platform/linux/key_codes.h"
#include "script/api/developer_overlay.h"
#include "text/font_benchmark.h"

namespace {

bool Struck(int code) { return g_input.keys.pressed[code] == kKeyPressed; }
bool Held(int code) { return g_input.keys.down[code] == kKeyHeld; }

void LogFontBenchmark() {
    int characters = 0;
    const float seconds = FontBenchmark("common", 18, characters);
    // With TrueText off there is nothing to time, and no rate to report.
    if (seconds > 0) LogPrintf("%s", FontBenchmarkLine(seconds, characters).c_str());
}

}  // namespace

void HandleFrameHotKeys() {
    if (!Held(kVkAlt)) return;
    if (g_config.dev_mode && Struck(kVkF9)) ProfileReset();
    // Only sets the request; the window is rebuilt when the next frame sees the flag.
    if (Struck(kVkEnter)) g_engine.full_screen_toggle_requested = true;
}

void HandleDeveloperHotKeys() {
    if (!g_config.dev_mode) return;
    if (Struck(kVkF2)) ToggleStatisticsOverlay();
    // F2 needs no modifier, but F8 and F6 act only while Shift is held.
    if (!Held(kVkShift)) return;
    if (Struck(kVkF8)) NextFontGalleryMode();
    if (Struck(kVkF6)) LogFontBenchmark();
}

bool ScreenshotKeyStruck() { return Struck(kVkF1) || Struck(kVkF12); }
