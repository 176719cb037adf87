#pragma once
// What the developer hot keys show over the frame (app/hot_keys sets it, the script
// frame draws it): F2 the statistics overlay, Shift+F8 the font gallery (0 off, 1 and 2
// its two pages).

struct DeveloperOverlay {
    bool shown = false;
    int galleryMode = 0;
};
const DeveloperOverlay& GetDeveloperOverlay();
void ToggleStatisticsOverlay();
void NextFontGalleryMode();
