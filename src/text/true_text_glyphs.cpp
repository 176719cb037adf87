/*
 * Produces a layer's finished glyph: drawn by the font, tinted or graded and blurred by the layer,
 * then kept in a budgeted LRU keyed by every input that shapes it, and, when a glyph cache exists,
 * stored in its atlas under a name, size, character and layer key. TrueText_GetGlyph looks in the
 * LRU first and otherwise calls MakeGlyph, which reads the atlas back before drawing afresh. Both
 * share one static GlyphWork whose surfaces are reused, so the pixels a call returns sit either in
 * work.finished or in an LRU entry. When caching is on, a newly made glyph's surface is moved out
 * of work.finished into the LRU.
 */
#include "text/true_text_glyphs.h"

#include <charconv>
#include <string>

#include "core/lru_cache.h"
#include "graphics/surface.h"
#include "text/atlas.h"
#include "text/true_text.h"
#include "text/true_text_layout.h"

namespace {

// Everything a finished glyph's pixels and metrics follow from.
struct LookKey {
    // Tells glyph sources apart, so two fonts of the same source and size share entries.
    uint64_t source = 0;
    float size = 0.0f;
    uint32_t code = 0;
    float outline = 0.0f;
    int colorMode = 0;
    uint32_t color = 0, endColor = 0;
    // Blur radius in pixels; it also pads the finished surface, so it belongs in the key.
    int border = 0;
    bool operator==(const LookKey&) const = default;
};

struct LookKeyHash {
    std::size_t operator()(const LookKey& key) const {
        std::size_t hash = std::hash<uint64_t>{}(key.source);
        for (const std::size_t field : {std::hash<float>{}(key.size), std::size_t{key.code}, std::hash<float>{}(key.outline),
                                        static_cast<std::size_t>(key.colorMode), std::size_t{key.color},
                                        std::size_t{key.endColor}, static_cast<std::size_t>(key.border)})
            hash = HashCombine(hash, field);
        return hash;
    }
};

struct FinishedGlyph {
    TrueText_Glyph metrics;
    Surface pixels;  // none for an empty glyph
};

// Pixel bytes of finished glyphs kept: some thousands of glyphs of text-sized fonts.
constexpr std::size_t kFinishedBudget = std::size_t{8} << 20;
// Charged per entry on top of its pixel bytes, so empty glyphs still count against the budget.
constexpr std::size_t kEntryCost = 64;

struct GlyphWork {
    Surface rendered;  // what the font drew
    Surface finished;  // coloured, blurred, or read back from the cache
    std::string key;
    // Finished glyphs by look, so that composing a block draws each glyph once.
    LruCache<LookKey, FinishedGlyph, LookKeyHash> looks{kFinishedBudget};
};

// One instance shared by every call, keeping its surfaces and key string allocated between calls.
GlyphWork& Work() {
    static GlyphWork work;
    return work;
}

// The name is written with its length in front so it cannot run into the numbers after it; unlike
// LookKey this key holds the layer index, not the layer's colours, outline or blur.
void GlyphKey(const TrueText_Style& style, int layer, char32_t code, std::string& key) {
    auto append = [&](auto value) { TrueText_AppendKeyNumber(key, value, '-'); };
    key.clear();
    append(style.fontName.size());
    key += style.fontName;
    append(style.font->size);
    append(static_cast<uint32_t>(code));
    append(layer);
}

// Copies the region's packed rectangle out of the cache surface, turns it back clockwise when it
// was packed rotated, and takes the metrics stored with the region.
bool ReadCached(const AtlasRegion& region, const Surface& cache, TrueText_CachedGlyph& out, Surface& finished) {
    auto copy = NewSubSurface(cache, region.x, region.y, region.x + region.packed.width, region.y + region.packed.height);
    // A failed copy makes the caller draw the glyph afresh.
    if (!copy) return false;
    if (region.rotated) RotateClockwise(*copy);
    finished = std::move(*copy);
    out.metrics.width = static_cast<int>(region.textWidth);
    out.metrics.height = static_cast<int>(region.textHeight);
    out.metrics.left = static_cast<int>(region.glyphLeft);
    out.metrics.top = static_cast<int>(region.glyphTop);
    out.metrics.advance = region.advance;
    out.pixels = &finished;
    return true;
}

// When the atlas has no room the glyph is simply not cached; the caller still uses its pixels. A
// rotated region takes the pixels turned counter-clockwise, which ReadCached's clockwise turn
// undoes.
void Store(const std::string& key, const TrueText_Glyph& metrics, const Surface& pixels, Atlas& atlas, Surface& cache) {
    AtlasRegion* region = Atlas_Allocate(atlas, key, pixels.width, pixels.height);
    if (!region) return;
    if (region->rotated) {
        auto turned = NewSubSurface(pixels, 0, 0, pixels.width, pixels.height);
        RotateCounterClockwise(*turned);
        BlitSurfaceAt(*turned, cache, region->x, region->y);
    } else {
        BlitSurfaceAt(pixels, cache, region->x, region->y);
    }
    region->textWidth = static_cast<float>(metrics.width);
    region->textHeight = static_cast<float>(metrics.height);
    region->glyphLeft = static_cast<float>(metrics.left);
    region->glyphTop = static_cast<float>(metrics.top);
    region->advance = metrics.advance;
    region->drawn = true;
}

// Layer colours were read in the surface's byte order (exchanged for OpenGL) already; a
// single colour's alpha ("80ff0000") scales the glyph's.
void ColorAndBlur(const TrueText_Layer& layer, int border, Surface& rendered, Surface& finished) {
    float opacity = 1.0f;
    // Mode 1 tints the glyph and uses the colour's alpha byte as opacity: 0x80 gives 128 / 255,
    // about 0.5.
    if (layer.colorMode == 1) {
        TintSurface(rendered, layer.color);
        opacity = static_cast<float>(layer.color >> 24) / 255.0f;
    }
    if (layer.colorMode == 2) VerticalGradient(rendered, layer.color, layer.endColor);
    // The finished surface is padded by the border on every side so the blur has room to spread: a
    // 10 x 12 glyph with border 3 becomes 16 x 18.
    finished.Create(rendered.width + 2 * border, rendered.height + 2 * border, true);
    BlendSurfaceAt(rendered, finished, border, border, opacity);
    if (border == 0) return;
    // A horizontal pass followed by a vertical one blurs in both directions.
    DirectionalBlur(finished, 1, 0, border, 1.0f);
    DirectionalBlur(finished, 0, 1, border, 1.0f);
}

// The glyph drawn afresh (or read back from the glyph cache), its pixels in work.finished.
TrueText_CachedGlyph MakeGlyph(const TrueText_Style& style, int layerIndex, char32_t code, int border) {
    GlyphWork& work = Work();
    Atlas* atlas = TrueText_GlyphAtlas();
    Surface* cache = TrueText_GlyphCacheSurface();
    TrueText_CachedGlyph out;
    if (atlas && cache) {
        GlyphKey(style, layerIndex, code, work.key);
        if (AtlasRegion* region = Atlas_Allocate(*atlas, work.key, 0, 0))
            if (ReadCached(*region, *cache, out, work.finished)) return out;
    }
    const TrueText_Layer& layer = style.font->layers[static_cast<std::size_t>(layerIndex)];
    out.metrics = style.font->RenderGlyph(code, &work.rendered, layer.outline);
    // An empty glyph returns zero size and null pixels and is never stored in the glyph cache.
    if (out.metrics.width < 1 || out.metrics.height < 1 || !work.rendered.pixels) {
        out.metrics.width = out.metrics.height = 0;
        return out;
    }
    ColorAndBlur(layer, border, work.rendered, work.finished);
    // Stored before its pixels are handed out, so the next request with this key can read it back.
    if (atlas && cache) Store(work.key, out.metrics, work.finished, *atlas, *cache);
    out.pixels = &work.finished;
    return out;
}

LookKey LookOf(const TrueText_Style& style, int layerIndex, char32_t code, int border) {
    const TrueText_Layer& layer = style.font->layers[static_cast<std::size_t>(layerIndex)];
    return LookKey{style.font->GlyphSource(), style.font->size, code, layer.outline, layer.colorMode,
                   layer.color, layer.endColor, border};
}

TrueText_CachedGlyph ViewOf(const FinishedGlyph& glyph) {
    // An empty glyph's entry holds a surface without pixels, which the view reports as null.
    return TrueText_CachedGlyph{glyph.metrics, glyph.pixels.pixels ? &glyph.pixels : nullptr};
}

}  // namespace

TrueText_CachedGlyph TrueText_GetGlyph(const TrueText_Style& style, int layerIndex, char32_t code, int border) {
    // With caching off, every call goes through MakeGlyph, which still reads the glyph cache atlas
    // when there is one.
    if (!TrueText_GlyphCaching()) return MakeGlyph(style, layerIndex, code, border);
    GlyphWork& work = Work();
    const LookKey key = LookOf(style, layerIndex, code, border);
    // A hit returns a view into the entry the LRU holds, with no drawing.
    if (const FinishedGlyph* kept = work.looks.Find(key)) return ViewOf(*kept);
    const TrueText_CachedGlyph made = MakeGlyph(style, layerIndex, code, border);
    // Moving work.finished out leaves it to be created again by the next MakeGlyph.
    FinishedGlyph glyph{made.metrics, made.pixels ? std::move(work.finished) : Surface{}};
    // Four bytes per pixel plus the entry overhead: a 16 x 18 glyph costs 64 + 1152 = 1216 bytes
    // of the budget.
    const std::size_t cost = kEntryCost + glyph.pixels.PixelCount() * 4;
    return ViewOf(work.looks.Insert(key, std::move(glyph), cost));
}

// Empties the LRU of finished glyphs.
void TrueText_ForgetGlyphs() { Work().looks.Clear(); }
