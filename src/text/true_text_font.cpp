/*
 * Limits lengths and font sizes read from data, parses length strings such as "12", "4dp" or
 * "1.5em" into a value and a unit, converts them to pixels, and resolves a font's definition
 * lengths for its current size before the font recomputes its metrics. A module flag also says
 * whether finished glyphs are kept.
 */
#include "text/true_text_font.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/string_utils.h"
#include "graphics/render.h"

namespace {

bool g_glyphCaching = true;

}  // namespace

void TrueText_SetGlyphCaching(bool on) { g_glyphCaching = on; }
bool TrueText_GlyphCaching() { return g_glyphCaching; }

float TrueText_ClampLength(float value) {
    if (!std::isfinite(value)) return 0.0f;
    return std::clamp(value, -kTextLengthLimit, kTextLengthLimit);
}

float TrueText_ClampFontSize(float size) {
    if (!std::isfinite(size) || size < 0.0f) return 0.0f;
    return std::min(size, kFontSizeLimit);
}

TrueText_Size TrueText_ParseSize(std::string text) {
    TrimRight(kBlanks, text);
    TrueText_Size length;
    // At least three characters are needed, so a bare "px" is not taken as a unit; any other
    // ending leaves the unit at px, and sscanf then reads only the leading number ("4pt" gives 4
    // px).
    if (text.size() >= 3) {
        const std::string suffix = text.substr(text.size() - 2);
        const int unit = suffix == "px" ? kUnitPx : suffix == "dp" ? kUnitDp : suffix == "em" ? kUnitEm : -1;
        if (unit >= 0) {
            length.unit = unit;
            text.resize(text.size() - 2);
        }
    }
    float value = 0.0f;
    // Text with no leading number reads as 0 rather than failing.
    if (std::sscanf(text.c_str(), "%f", &value) != 1) value = 0.0f;
    length.value = TrueText_ClampLength(value);
    return length;
}

float TrueText_SizeToPixels(const TrueText_Size& length, float fontSize) {
    double pixels = 0.0;
    switch (length.unit) {
        case kUnitPx: pixels = length.value; break;
        case kUnitDp:
            // A dp length scales by the window's height over the virtual height: 4dp in a
            // 1080-high window over 720 gives 6 px; a virtual height of 0 gives 0.
            if (g_renderer.virtualHeight != 0)
                pixels = double{length.value} * g_renderer.windowHeight / g_renderer.virtualHeight;
            break;
        // 1.5em at a size of 12 gives 1.5 * 12 * 100 / 72 = 25 px.
        case kUnitEm: pixels = double{length.value} * fontSize * 100.0 / 72.0; break;
        default: break;
    }
    // Worked in double and clamped only at the end, so a large product cannot leave the length
    // range.
    return TrueText_ClampLength(static_cast<float>(pixels));
}

// The size is clamped first so every em length is resolved against the clamped size; the layer
// extent is copied as loaded, and UpdateMetrics runs last to set the descender and line height.
void TrueText_ApplySize(TrueText_Font& font, float size) {
    font.size = TrueText_ClampFontSize(size);
    TrueText_Resolved& r = font.resolved;
    r.extent = font.layerExtent;
    r.clipLeft = TrueText_SizeToPixels(font.clipLeft, font.size);
    r.clipRight = TrueText_SizeToPixels(font.clipRight, font.size);
    r.clipTop = TrueText_SizeToPixels(font.clipTop, font.size);
    r.clipBottom = TrueText_SizeToPixels(font.clipBottom, font.size);
    r.lineSpacing = TrueText_SizeToPixels(font.lineSpacing, font.size);
    r.wordSpacing = TrueText_SizeToPixels(font.wordSpacing, font.size);
    r.letterSpacing = TrueText_SizeToPixels(font.letterSpacing, font.size);
    r.paragraphSpacing = TrueText_SizeToPixels(font.paragraphSpacing, font.size);
    font.UpdateMetrics();
}
