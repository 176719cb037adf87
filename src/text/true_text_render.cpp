/*
 * Draws a laid-out text request into a region of the cache texture, then draws that cached block
 * on screen as one quad. TrueText_RenderBlock works in a scratch surface: it composes each font
 * layer's glyphs line by line, clears the one-pixel frame, and turns the surface when the atlas
 * region is rotated. It then uploads the surface and records texture coordinates inset past that
 * frame. TrueText_Render calls TrueText_Layout first; outside a layout call it places four corners
 * from the block's size, alignment, scale and angle, snaps them to whole pixels and texels, and
 * draws them with alpha blending.
 */
#include "text/true_text_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "core/log.h"
#include "core/string_utils.h"
#include "graphics/render.h"
#include "graphics/render_backend.h"
#include "graphics/surface.h"
#include "graphics/texture.h"
#include "text/atlas.h"
#include "text/text_align.h"
#include "text/true_text.h"
#include "text/true_text_font.h"
#include "text/true_text_glyphs.h"
#include "text/true_text_layout.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// Counts every TrueText_RenderBlock call that has a font; TrueText_BlocksRendered reads it.
int g_blocksRendered = 0;
constexpr uint32_t kOverlayBlock = 0x55FF0000u, kOverlayLine = 0x99FF6600u;
constexpr uint32_t kOverlayRuleTop = 0xFFFFFF00u, kOverlayRuleBase = 0xFFFF0000u, kOverlayGlyph = 0xFF0000FFu;

// NaN becomes 0 and other values are clamped to ±16777216 before the cast, so a bad coordinate
// cannot overflow the int conversion.
int Trunc(float value) {
    constexpr float kLimit = 1 << 24;
    return std::isnan(value) ? 0 : static_cast<int>(std::clamp(value, -kLimit, kLimit));
}

// Device colours (0xAARRGGBB) in the cache texture's byte order.
uint32_t SurfaceOrder(uint32_t color) {
    return DeviceColor(color, Backend().Facts());
}

void DrawOverlayLine(Surface& block, int x, int y, int width, int lineHeight, int base) {
    FillRect(block, x, y, width, lineHeight, SurfaceOrder(kOverlayLine));
    FillRect(block, x, y, width, 1, SurfaceOrder(kOverlayRuleTop));
    FillRect(block, x, y + base, width, 1, SurfaceOrder(kOverlayRuleBase));
}

// Where a line starts inside the block: right wins over centre.
int LineStart(const TrueText_Style& style, int penX, float lineWidth) {
    // A single line already fills the block's width, so only multi-line text is aligned per line.
    if (style.lines.size() < 2) return penX;
    // penX is the left margin plus one, so d is the margin; the room left on the line is
    // resultWidth minus both margins minus its width. With penX 3, resultWidth 100 and a 60-wide
    // line, a right-aligned line starts at 3 + 36 = 39 and a centred one at 3 + 18 = 21.
    const int d = penX - 1;
    if (style.flags & kAlignRight) return penX + Trunc(style.resultWidth - 2.0f * d - lineWidth);
    if (style.flags & kAlignCenter) return penX + Trunc(static_cast<float>(Trunc(style.resultWidth - 2.0f * d - lineWidth)) / 2);
    return penX;
}

void ComposeLayer(const TrueText_Style& style, int layerIndex, Surface& block) {
    TrueText_Font& font = *style.font;
    const TrueText_Resolved& r = font.resolved;
    const TrueText_Layer& layer = font.layers[static_cast<std::size_t>(layerIndex)];
    const float layerX = TrueText_SizeToPixels(layer.x, font.size);
    const float layerY = TrueText_SizeToPixels(layer.y, font.size);
    // The glyph bitmaps carry this much blur border on every side, so each glyph is placed that
    // far up and left.
    const int border = Trunc(TrueText_SizeToPixels(layer.blur, font.size));
    // The +1 here and on penX moves all ink inside the one-pixel frame that ClearFrame blanks and
    // the uv inset skips.
    int lineTop = Trunc(layerY) - Trunc(r.extent.minY + r.clipTop) + 1;
    int first = 0;
    for (const TrueText_Line& line : style.lines) {
        int penX = Trunc(layerX) - Trunc(r.extent.minX + r.clipLeft) + 1;
        penX = LineStart(style, penX, line.width);
        float pen = static_cast<float>(penX);
        if (TrueText_DebugOverlay())
            DrawOverlayLine(block, penX, lineTop, Trunc(line.width), Trunc(r.lineHeight), Trunc(r.lineHeight + r.descender));
        // Kerning is the layout's, by pair, so it never reaches across lines or layers,
        // cached glyphs kern as freshly drawn ones do, and the pen moves as the line was measured.
        pen -= TrueText_LineStartKerning(style, first, line.end);
        for (int i = first; i < line.end; ++i) {
            const TrueText_TextUnit& unit = style.units[static_cast<std::size_t>(i)];
            // A hidden unit is skipped before any pen movement.
            if (unit.hidden) continue;
            const TrueText_CachedGlyph glyph = TrueText_GetGlyph(style, layerIndex, unit.code, border);
            pen += unit.kerning;
            if (glyph.metrics.width != 0 && glyph.pixels) {
                const int gx = Trunc(pen + glyph.metrics.left) - border;
                const int gy = Trunc(static_cast<float>(lineTop + glyph.metrics.top)) - border;
                if (TrueText_DebugOverlay())
                    FillRect(block, gx, gy, glyph.pixels->width, glyph.pixels->height, SurfaceOrder(kOverlayGlyph));
                // Layers are composed in font order, so each later layer blends over the earlier
                // ones with its own alpha.
                BlendSurfaceAt(*glyph.pixels, block, gx, gy, layer.alpha);
            }
            pen += glyph.metrics.advance;
            // Line feeds and carriage returns take neither word nor letter spacing.
            if (unit.code == U' ') pen += r.wordSpacing;
            else if (unit.code != 10 && unit.code != 13) pen += r.letterSpacing;
        }
        // Line height plus spacing and the paragraph extra are truncated separately, matching how
        // the layout measured the block.
        lineTop += Trunc(r.lineHeight + r.lineSpacing) + Trunc(line.paragraphExtra);
        first = line.end;
    }
}

// Blanks the outermost pixel ring, erasing any glyph or overlay ink that reached it.
void ClearFrame(Surface& block) {
    FillRect(block, 0, 0, block.width, 1, 0);
    FillRect(block, 0, block.height - 1, block.width, 1, 0);
    FillRect(block, 0, 0, 1, block.height, 0);
    FillRect(block, block.width - 1, 0, 1, block.height, 0);
}

// Upright on screen and unscaled, upright or turned in the cache: each texel lands on one
// pixel, centre on centre, so filtering could only return the texels themselves.
bool OneTexelAPixel(const RenderVertex v[4], int cacheSize) {
    const float n = static_cast<float>(cacheSize);
    const auto step = [n](const RenderVertex& from, const RenderVertex& to, float pixels) {
        // Each edge's texture span is converted to texels and must equal its pixel length on one
        // axis and be zero on the other. With a 1024 cache, a 64-pixel edge spanning u 0.0625
        // gives du 64 and dv 0.
        const long du = std::lround(std::fabs(to.u - from.u) * n), dv = std::lround(std::fabs(to.v - from.v) * n);
        const long p = std::lround(pixels);
        return (du == p && dv == 0) || (du == 0 && dv == p);
    };
    // The top edge must be horizontal and the left edge vertical; the result goes to BindTexture
    // with the cache texture.
    return v[1].y == v[0].y && v[3].x == v[0].x && step(v[0], v[1], v[1].x - v[0].x) &&
           step(v[0], v[3], v[3].y - v[0].y);
}

}  // namespace

void TrueText_RenderBlock(TrueText_Style& style, AtlasRegion& region) {
    if (!style.font) return;
    ++g_blocksRendered;
    if (!style.drawingPass) LogPrintf("!!!!!!!!\n\n\n!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!\n\nRENDER NOSKIP!!!\n\n\n");
    Surface block;
    const std::size_t pixels = static_cast<std::size_t>(region.width) * static_cast<std::size_t>(region.height);
    // The block, and after it room for the block turned.
    uint32_t* const scratch = TrueText_ScratchBuffer(2 * pixels);
    block.View(scratch, region.width, region.height, true);
    // memset for the usual clear: a fill with a value known only at run time is a scalar loop.
    if (TrueText_DebugOverlay()) std::fill_n(block.pixels, pixels, SurfaceOrder(kOverlayBlock));
    else std::memset(block.pixels, 0, pixels * sizeof(uint32_t));
    for (int layer = 0; layer < static_cast<int>(style.font->layers.size()); ++layer) ComposeLayer(style, layer, block);
    // Runs after all layers so that nothing drawn into the border survives the upload.
    ClearFrame(block);
    if (region.rotated) {
        TurnCounterClockwise(block, scratch + pixels);
        // The view swaps width and height to describe the turned copy.
        block.View(scratch + pixels, region.height, region.width, true);
    }
    Texture* cache = TrueText_CacheTexture();
    UpdateTexture(region.x, region.y, cache, block.width, block.height, block.pixels, 1);
    const float n = static_cast<float>(TrueText_CacheSize());
    // The uvs skip the frame texel on each side: with x 10, a packed width of 50 and a 1024 cache,
    // u runs from 11/1024 to 59/1024.
    region.u0 = static_cast<float>(region.x + 1) / n;
    region.v0 = static_cast<float>(region.y + 1) / n;
    region.u1 = static_cast<float>(region.x + region.packed.width - 1) / n;
    region.v1 = static_cast<float>(region.y + region.packed.height - 1) / n;
    region.offsetX = region.offsetY = 0;
    region.drawn = true;
    region.textWidth = style.resultWidth;
    region.textHeight = style.resultHeight;
}

void TextBlockSnap(RenderVertex& vertex, int cacheSize, bool rotated) {
    const float n = static_cast<float>(cacheSize);
    // A turned region on a backend with the half-texel offset has v shifted one texel before
    // rounding; with a 512 cache, v 0.25 becomes 127/512.
    const float shift = rotated && Backend().Facts().halfTexelOffset ? 1.0f : 0.0f;
    vertex.x = std::round(vertex.x);
    vertex.y = std::round(vertex.y);
    vertex.u = std::round(vertex.u * n) / n;
    vertex.v = std::round(vertex.v * n - shift) / n;
}

void TrueText_Render(const char* text, bool layoutCall, std::string_view fontName, float size, float x, float y,
                     float angle, float scaleX, float scaleY, float boxWidth, float boxHeight, uint32_t flags,
                     uint32_t color) {
    // The negated comparison also rejects a NaN size.
    if (!(size >= 1) || !TrueText_Running() || !text || !*text) return;
    TrueText_Block block;
    TrueText_Layout(fontName, text, block, layoutCall, size, boxWidth, boxHeight, flags);
    // A layout call only prepares the cache; nothing is drawn unless a block with a texture came
    // back.
    if (layoutCall || block.blockWidth <= 0 || !block.cacheTexture) return;
    FlushBatch(kAllBatchSlots);
    RenderVertex* v = LockVertices(4);
    if (!v) return;
    float dx = 0, dy = 0;
    // Right is assigned after centre and bottom after vertical centre, so each wins when both
    // flags are set.
    if (flags & kAlignCenter) dx = block.textWidth * 0.5f;
    if (flags & kAlignRight) dx = block.textWidth;
    if (flags & kAlignVCenter) dy = block.textHeight * 0.5f;
    if (flags & kAlignBottom) dy = block.textHeight;
    const float originX = block.offsetX - dx, originY = block.offsetY - dy;
    const float cornersX[4] = {0, block.blockWidth, block.blockWidth, 0};
    const float cornersY[4] = {0, 0, block.blockHeight, block.blockHeight};
    const float upright[4][2] = {{block.u0, block.v0}, {block.u1, block.v0}, {block.u1, block.v1}, {block.u0, block.v1}};
    // The block was stored turned counterclockwise, so each corner takes the uv of the
    // neighbouring upright corner.
    const float turned[4][2] = {{block.u0, block.v1}, {block.u0, block.v0}, {block.u1, block.v0}, {block.u1, block.v1}};
    const auto& uv = block.rotated ? turned : upright;
    for (int k = 0; k < 4; ++k) {
        float px = (originX + cornersX[k]) * scaleX, py = (originY + cornersY[k]) * scaleY;
        // Corners are scaled about the block's aligned origin, rotated by the negated angle, and
        // only then moved to x, y.
        RotatePoint(px, py, -angle * kDegreesToRadians);
        v[k] = {px + x, py + y, 0.0f, color, uv[k][0], uv[k][1]};
        TextBlockSnap(v[k], TrueText_CacheSize(), block.rotated);
    }
    BindTexture(block.cacheTexture, kAddressClamp, OneTexelAPixel(v, TrueText_CacheSize()));
    // Direct3D samples at pixel centres on integers: the half texel puts them on texel
    // centres, as for every other quad (the turned region's one-texel shift relies on it).
    ConvertLockedVertices(Backend().Facts().halfTexelOffset);
    FlushBatch(kAllBatchSlots);
    SetBlendMode(kBlendAlpha);
    DrawIndexed(kQuadIndices, 6);
}

int TrueText_BlocksRendered() { return g_blocksRendered; }
