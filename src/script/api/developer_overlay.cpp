/*
 * Holds the developer overlay state that the hot keys change and the frame reads.
 */
#include "script/api/developer_overlay.h"

namespace {

DeveloperOverlay g_overlay;

}  // namespace

const DeveloperOverlay& GetDeveloperOverlay() { return g_overlay; }

void ToggleStatisticsOverlay() { g_overlay.shown = !g_overlay.shown; }

// Cycles 0, 1, 2, then back to 0.
void NextFontGalleryMode() { g_overlay.galleryMode = (g_overlay.galleryMode + 1) % 3; }
