// A ".fn2" font definition on any bytes, read into a FreeType font as the font registry
// reads it, its lengths resolved for its size, then one glyph drawn for each layer's
// outline. Every number it ends with must be one the layout can use.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz_fonts.h"
#include "fuzz_support.h"
#include "graphics/surface.h"
#include "text/font_definition_file.h"
#include "text/font_freetype.h"

namespace {

constexpr std::size_t kLayersDrawn = 16;

bool Finite(const TrueText_Extent& e) {
    return std::isfinite(e.minX) && std::isfinite(e.maxX) && std::isfinite(e.minY) && std::isfinite(e.maxY);
}

bool Usable(const TrueText_Font& font) {
    const TrueText_Resolved& r = font.resolved;
    const float values[] = {font.size, r.clipLeft, r.clipRight, r.clipTop, r.clipBottom, r.descender, r.lineHeight,
                            r.lineSpacing, r.wordSpacing, r.letterSpacing, r.paragraphSpacing};
    for (const float value : values)
        if (!std::isfinite(value)) return false;
    for (const TrueText_Layer& layer : font.layers)
        if (!(layer.alpha >= 0.0f && layer.alpha <= 1.0f) || !(layer.outline >= 0.0f && layer.outline <= 64.0f))
            return false;
    return font.size >= 0.0f && font.size <= kFontSizeLimit && Finite(font.layerExtent) && Finite(r.extent);
}

void Prepare() {
    static const bool faces = [] {
        // The face a definition names by default ("input") and one it can name.
        WriteFolderFile("input.ttf", RealFace());
        WriteFolderFile("face.ttf", RealFace());
        return true;
    }();
    (void)faces;
    StartFontsOnce();
    TrueText_ClearFaceCache();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    WriteFuzzFile(data, size, "fn2");
    Prepare();
    RunFuzzInput([&] {
        TrueText_FreeTypeFont font;
        TrueText_ReadFontDefinition("input.fn2", "input", static_cast<float>(1 + size % 48), font);
        TrueText_ApplySize(font, font.size);
        if (!Usable(font)) __builtin_trap();
        // The first layers stand for the rest: a long list only repeats the same work.
        Surface glyph;
        for (std::size_t i = 0; i < font.layers.size() && i < kLayersDrawn; ++i)
            (void)font.RenderGlyph('g', &glyph, font.layers[i].outline);
    });
    return 0;
}
