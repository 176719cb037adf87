#include "text/font_freetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_STROKER_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/log.h"
#include "core/lru_cache.h"
#include "core/saturate.h"
#include "storage/storage.h"
#include "graphics/surface.h"

namespace {

// A face and the file buffer it reads from (FreeType keeps reading it while open).
struct OpenFace {
    FileData data;
    FT_Face face = nullptr;
    OpenFace() = default;
    OpenFace(const OpenFace&) = delete;
    OpenFace& operator=(const OpenFace&) = delete;
    ~OpenFace() {
        if (face) FT_Done_Face(face);
    }
};

FT_Library g_library = nullptr;
std::map<std::string, std::unique_ptr<OpenFace>, std::less<>> g_faces;

// Coverage rows read by pitch (bottom-up bitmaps have a negative one) and pixel mode;
// packed into `coverage`. False for a mode that carries no coverage.
bool ReadCoverage(const FT_Bitmap& bitmap, std::vector<uint8_t>& coverage) {
    const int width = static_cast<int>(bitmap.width), rows = static_cast<int>(bitmap.rows);
    coverage.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows), 0);
    for (int y = 0; y < rows; ++y) {
        const uint8_t* row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        uint8_t* out = coverage.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x) {
            switch (bitmap.pixel_mode) {
                case FT_PIXEL_MODE_GRAY: out[x] = row[x]; break;
                case FT_PIXEL_MODE_MONO: out[x] = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0; break;
                case FT_PIXEL_MODE_BGRA: out[x] = row[4 * x + 3]; break;
                default: return false;
            }
        }
    }
    return true;
}

uint64_t g_glyphLoads = 0;
// Serials tell faces apart in the glyph caches, even one opened where a closed one was;
// 1 is the built-in font's.
uint64_t g_nextFaceSerial = 2;

// Loads a glyph into the face's slot; false (and the slot not to be read) on failure.
bool LoadGlyph(FT_Face face, unsigned index, FT_Int32 flags) {
    ++g_glyphLoads;
    return face && FT_Load_Glyph(face, index, flags) == 0;
}

float PairKerning(FT_Face face, unsigned left, unsigned right) {
    FT_Vector kerning{};
    if (left == 0 || right == 0 || FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &kerning) != 0) return 0.0f;
    return static_cast<float>(kerning.x) / 64.0f;
}

uint64_t SerialOf(FT_Face face) {
    return face ? static_cast<uint64_t>(reinterpret_cast<uintptr_t>(face->generic.data)) : 0;
}

// A face at one size: every cached answer of FreeType is keyed by it.
struct SizedFace {
    uint64_t serial = 0;
    FT_F26Dot6 height = 0;
    bool operator==(const SizedFace&) const = default;
};

std::size_t HashOf(const SizedFace& face) {
    return HashCombine(std::hash<uint64_t>{}(face.serial), std::hash<FT_F26Dot6>{}(face.height));
}

struct GlyphKey {
    SizedFace face;
    uint32_t character = 0;
    float outline = 0.0f;  // 0: the filled glyph, with the advance
    bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
    std::size_t operator()(const GlyphKey& key) const {
        return HashCombine(HashCombine(HashOf(key.face), key.character), std::hash<float>{}(key.outline));
    }
};

struct PairKey {
    SizedFace face;
    unsigned left = 0, right = 0;
    bool operator==(const PairKey&) const = default;
};

struct PairKeyHash {
    std::size_t operator()(const PairKey& key) const {
        return HashCombine(HashCombine(HashOf(key.face), key.left), key.right);
    }
};

// Pixel bytes the face's glyphs keep (coverage of filled ones, surfaces of outlines), and
// kerning pairs: enough for every size and script a game shows at once.
constexpr std::size_t kGlyphBudget = std::size_t{6} << 20;
constexpr std::size_t kPairBudget = std::size_t{1} << 16;
constexpr std::size_t kEntryCost = 64;


// One glyph as FreeType gave it at one size: its index and load's advance, and its
// coverage (filled) or its stroked surface (outlined).
struct SourceGlyph {
    unsigned index = 0;
    bool loaded = false;    // the load succeeded: the metrics hold
    bool readable = false;  // the bitmap had coverage to read
    float advance = 0.0f;
    int width = 0, height = 0, left = 0, bitmapTop = 0;
    std::vector<uint8_t> coverage;
    Surface stroked;
};

LruCache<GlyphKey, SourceGlyph, GlyphKeyHash> g_glyphs(kGlyphBudget);
LruCache<PairKey, float, PairKeyHash> g_pairs(kPairBudget);

// What the slot holds after a rendering load of `index`: the filled glyph; outlines are
// stroked from the slot by the caller.
void ReadSlot(FT_Face face, unsigned index, SourceGlyph& glyph) {
    glyph.index = index;
    glyph.loaded = LoadGlyph(face, index, FT_LOAD_RENDER);
    glyph.readable = glyph.loaded && ReadCoverage(face->glyph->bitmap, glyph.coverage);
    if (!glyph.loaded) return;
    const FT_GlyphSlot slot = face->glyph;
    glyph.advance = static_cast<float>(slot->metrics.horiAdvance) / 64.0f;
    glyph.width = static_cast<int>(slot->bitmap.width);
    glyph.height = static_cast<int>(slot->bitmap.rows);
    glyph.left = slot->bitmap_left;
    glyph.bitmapTop = slot->bitmap_top;
}

std::size_t CostOf(const SourceGlyph& glyph) {
    return kEntryCost + glyph.coverage.size() + glyph.stroked.PixelCount() * 4;
}

int BorderOf(float outline) { return static_cast<int>(std::ceil(outline)); }

// The slot's outline stroked `outline` pixels wide into `out`, which is `border` larger
// than the bitmap on every side; control points count as plain vertices.
void StrokeOutline(FT_GlyphSlot slot, int border, float outline, Surface& out) {
    FT_Stroker stroker = nullptr;
    if (FT_Stroker_New(g_library, &stroker) != 0) return;
    FT_UInt pointCount = 0, contourCount = 0;
    FT_Outline stroked{};
    if (FT_Stroker_ParseOutline(stroker, &slot->outline, false) == 0 &&
        FT_Stroker_GetCounts(stroker, &pointCount, &contourCount) == 0 &&
        FT_Outline_New(g_library, pointCount, static_cast<FT_Int>(contourCount), &stroked) == 0) {
        stroked.n_points = 0;
        stroked.n_contours = 0;
        FT_Stroker_Export(stroker, &stroked);
        // Grows with the largest outline seen.
        static std::vector<SurfacePoint> points;
        points.resize(static_cast<std::size_t>(std::max<int>(stroked.n_points, 0)));
        for (int i = 0; i < stroked.n_points; ++i)
            points[i] = {static_cast<float>(border) + stroked.points[i].x / 64.0f - static_cast<float>(slot->bitmap_left),
                         static_cast<float>(border + slot->bitmap_top) - stroked.points[i].y / 64.0f};
        int first = 0;
        for (int c = 0; c < stroked.n_contours; ++c) {
            const int last = stroked.contours[c];
            if (last >= first && last < stroked.n_points)
                StrokePolyline(points.data() + first, last - first + 1, outline, out);
            first = last + 1;
        }
        FT_Outline_Done(g_library, &stroked);
    }
    FT_Stroker_Done(stroker);
}

// A rendering load of the character, stroked when `outline` is not 0.
void MakeSourceGlyph(FT_Face face, uint32_t character, float outline, SourceGlyph& glyph) {
    ReadSlot(face, FT_Get_Char_Index(face, character), glyph);
    if (outline == 0.0f || !glyph.readable) return;
    const int border = BorderOf(outline);
    glyph.stroked.Create(glyph.width + 2 * border, glyph.height + 2 * border, true);
    if (glyph.width != 0) StrokeOutline(face->glyph, border, outline, glyph.stroked);
    glyph.coverage = {};
}

// The glyph from the cache, loaded on its first use; with caching off, loaded each time
// into a scratch record that holds until the next call.
const SourceGlyph& SourceGlyphOf(FT_Face face, SizedFace sized, uint32_t character, float outline) {
    if (!TrueText_GlyphCaching()) {
        static SourceGlyph scratch;
        MakeSourceGlyph(face, character, outline, scratch);
        return scratch;
    }
    const GlyphKey key{sized, character, outline};
    if (const SourceGlyph* cached = g_glyphs.Find(key)) return *cached;
    SourceGlyph made;
    MakeSourceGlyph(face, character, outline, made);
    const std::size_t cost = CostOf(made);
    return g_glyphs.Insert(key, std::move(made), cost);
}

unsigned IndexOf(FT_Face face, SizedFace sized, uint32_t character) {
    if (!TrueText_GlyphCaching()) return FT_Get_Char_Index(face, character);
    return SourceGlyphOf(face, sized, character, 0.0f).index;
}

float PairOf(FT_Face face, SizedFace sized, unsigned left, unsigned right) {
    if (left == 0 || right == 0 || !TrueText_GlyphCaching()) return PairKerning(face, left, right);
    const PairKey key{sized, left, right};
    if (const float* cached = g_pairs.Find(key)) return *cached;
    return g_pairs.Insert(key, PairKerning(face, left, right), 1);
}

void CopySurface(const Surface& from, Surface& to) {
    to.Create(from.width, from.height, true);
    if (from.pixels) std::copy_n(from.pixels, from.PixelCount(), to.pixels);
}

}  // namespace

void TrueText_InitFreeType() {
    if (g_library) return;
    // Reported under the source name and line this failure has always carried.
    if (FT_Init_FreeType(&g_library) != 0) LogError("font_freetype", 21, "FT_Init_FreeType failed");
}

void TrueText_DoneFreeType() {
    if (!g_library) return;
    TrueText_ClearFaceCache();
    FT_Done_FreeType(g_library);
    g_library = nullptr;
}

bool TrueText_FreeTypeReady() {
    return g_library != nullptr;
}

FT_FaceRec_* TrueText_GetFace(const std::string& fileName) {
    if (const auto found = g_faces.find(fileName); found != g_faces.end()) return found->second->face;
    if (!g_library) return nullptr;
    const std::string path = fileName.find('.') == std::string::npos ? fileName + ".ttf" : fileName;
    auto entry = std::make_unique<OpenFace>();
    int32_t size = 0;
    entry->data = LoadFile(path, &size, true);
    if (!entry->data || size <= 0 ||
        FT_New_Memory_Face(g_library, reinterpret_cast<const FT_Byte*>(entry->data.get()), size, 0, &entry->face) != 0) {
        entry->face = nullptr;
        VELK_ERROR("TrueText: cannot open the font face %s", path.c_str());
    }
    FT_Face face = entry->face;
    if (face) face->generic.data = reinterpret_cast<void*>(static_cast<uintptr_t>(g_nextFaceSerial++));
    g_faces.emplace(fileName, std::move(entry));
    return face;
}

void TrueText_ClearFaceCache() {
    g_faces.clear();
    // Closed faces never come back under their serials: their glyphs are of no more use.
    g_glyphs.Clear();
    g_pairs.Clear();
}

uint64_t TrueText_FreeTypeGlyphLoads() { return g_glyphLoads; }

void TrueText_FreeTypeFont::UpdateMetrics() {
    FT_Face face = TrueText_GetFace(faceName);
    face_ = nullptr;
    previousGlyph_ = 0;
    resolved.descender = 0.0f;
    resolved.lineHeight = 0.0f;
    const FT_F26Dot6 height = TruncateToInt(double{size} * 64.0);
    // A face left at another font's size would give that font's glyphs: a font whose size
    // the face cannot take has no glyphs at all.
    if (!face || height < 1 || FT_Set_Char_Size(face, 0, height, 72, 72) != 0) return;
    face_ = face;
    serial_ = SerialOf(face);
    height_ = height;
    resolved.descender = static_cast<float>(face->size->metrics.descender) / 64.0f;
    resolved.lineHeight = static_cast<float>(face->size->metrics.height) / 64.0f;
}

TrueText_Advance TrueText_FreeTypeFont::GetAdvance(uint32_t character) {
    if (!face_) return {};
    if (!TrueText_GlyphCaching()) {
        if (!LoadGlyph(face_, FT_Get_Char_Index(face_, character), FT_LOAD_DEFAULT)) return {};
        return {static_cast<float>(face_->glyph->metrics.horiAdvance) / 64.0f, 0.0f};
    }
    const SourceGlyph& glyph = SourceGlyphOf(face_, {serial_, height_}, character, 0.0f);
    return glyph.loaded ? TrueText_Advance{glyph.advance, 0.0f} : TrueText_Advance{};
}

TrueText_Glyph TrueText_FreeTypeFont::RenderGlyph(uint32_t character, Surface* out, float outline) {
    TrueText_Glyph glyph;
    if (!face_ || !out) return glyph;
    const float width = std::isfinite(outline) ? std::fabs(outline) : 0.0f;
    const SourceGlyph& source = SourceGlyphOf(face_, {serial_, height_}, character, width);
    if (!source.readable) return glyph;
    glyph.advance = source.advance;
    glyph.height = source.height;
    glyph.width = source.width;
    glyph.left = source.left;
    glyph.top = TruncateToInt(resolved.lineHeight) - source.bitmapTop;
    glyph.kerning = PairOf(face_, {serial_, height_}, previousGlyph_, source.index);
    previousGlyph_ = source.index;
    if (width == 0.0f) {
        CreateFromAlpha(*out, glyph.width, glyph.height, source.coverage.data());
        return glyph;
    }
    CopySurface(source.stroked, *out);
    if (glyph.width == 0) return glyph;
    const int border = BorderOf(width);
    glyph.left -= border;
    glyph.top -= border;
    return glyph;
}

float TrueText_FreeTypeFont::Kerning(uint32_t left, uint32_t right) {
    if (!face_) return 0.0f;
    const SizedFace sized{serial_, height_};
    return PairOf(face_, sized, IndexOf(face_, sized, left), IndexOf(face_, sized, right));
}
