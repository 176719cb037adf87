/*
 * Pixel work on 32-bit surfaces in memory, with alpha in the top byte. It covers ownership,
 * copying and rotation, alpha blending, blur, fills and gradients, anti-aliased lines and strokes,
 * power-of-two padding and box resampling. A Surface either owns its buffer in owned_ or views a
 * buffer owned elsewhere, and the code here reads it as rows of width pixels. Several functions
 * keep static scratch vectors that outlive each call and are shared by every caller.
 */
#include "graphics/surface.h"

#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

// Index 0 is the lowest byte and 3 the alpha: for 0x80FF4020, channel 3 is 0x80 and channel 0 is
// 0x20.
int ChannelOf(uint32_t pixel, int index) { return static_cast<int>((pixel >> (8 * index)) & 0xFF); }

uint32_t WithAlpha(uint32_t pixel, uint32_t alpha) { return (pixel & 0x00FFFFFFu) | (alpha << 24); }

// Clamped to 0..1 first: 1.0 gives 255, 0.5 gives 127, and 1.7 gives 255.
uint32_t PackUnit(float value) { return static_cast<uint32_t>(std::clamp(value, 0.0f, 1.0f) * 255.001f); }

// Runs `applyRow(sourcePixels, destinationPixels, count)` for each row of the source
// pixels landing inside the destination.
template <typename ApplyRow>
void ForEachOverlapRow(const Surface& source, Surface& destination, int x, int y, ApplyRow applyRow) {
    if (!source.pixels || !destination.pixels) return;
    // A 10-wide source at x = -3 on a 5-wide destination gives firstX 3 and lastX 8: source
    // columns 3..7 land on destination columns 0..4.
    const int firstX = std::max(0, -x), lastX = std::min(source.width, destination.width - x);
    const int firstY = std::max(0, -y), lastY = std::min(source.height, destination.height - y);
    for (int sy = firstY; sy < lastY && firstX < lastX; ++sy)
        applyRow(source.Row(sy) + firstX, destination.Row(sy + y) + x + firstX, lastX - firstX);
}

// Runs `apply(sourcePixel, destinationPixel)` for every source pixel landing inside the destination.
template <typename Apply>
void ForEachOverlap(const Surface& source, Surface& destination, int x, int y, Apply apply) {
    ForEachOverlapRow(source, destination, x, y, [&apply](const uint32_t* from, uint32_t* to, int count) {
        for (int i = 0; i < count; ++i) to[i] = apply(from[i], to[i]);
    });
}

// BlendColorOver along a row, four pixels at a time where each of them is one of its
// shortcuts (glyphs over nothing, nothing over glyphs, opaque over anything).
void BlendRowOver(const uint32_t* from, uint32_t* to, int count) {
    int i = 0;
    const __m128i zero = _mm_setzero_si128(), opaque = _mm_set1_epi32(255);
    // Four pixels per step; the remaining 0 to 3 pixels go through the loop at the end.
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
        const __m128i sourceAlpha = _mm_srli_epi32(s, 24);
        const __m128i sourceClear = _mm_cmpeq_epi32(sourceAlpha, zero);
        const __m128i sourceOpaque = _mm_cmpeq_epi32(sourceAlpha, opaque);
        const __m128i destinationClear = _mm_cmpeq_epi32(_mm_srli_epi32(d, 24), zero);
        const __m128i simple = _mm_or_si128(sourceOpaque, _mm_or_si128(sourceClear, destinationClear));
        // Every byte of the mask is set only when all four lanes take a shortcut; otherwise those
        // four pixels are blended one by one.
        if (_mm_movemask_epi8(simple) != 0xFFFF) {
            for (int k = i; k < i + 4; ++k) to[k] = BlendColorOver(from[k], to[k]);
            continue;
        }
        // Opaque source, or a visible one over nothing: the source; nothing over a visible
        // one: the destination; nothing over nothing: zero.
        const __m128i takeSource = _mm_or_si128(sourceOpaque, _mm_andnot_si128(sourceClear, destinationClear));
        // A clear source over a visible destination keeps the destination; a clear source over a
        // clear one selects neither, which gives 0.
        const __m128i takeDestination = _mm_andnot_si128(destinationClear, sourceClear);
        const __m128i result = _mm_or_si128(_mm_and_si128(takeSource, s), _mm_and_si128(takeDestination, d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), result);
    }
    for (; i < count; ++i) to[i] = BlendColorOver(from[i], to[i]);
}

template <typename Change>
void ForEachPixel(Surface& surface, Change change) {
    const std::size_t count = surface.pixels ? surface.PixelCount() : 0;
    for (std::size_t i = 0; i < count; ++i) surface.pixels[i] = change(surface.pixels[i]);
}

// Coordinates beyond this are outside any surface and would overflow integer conversions.
constexpr float kCoordinateLimit = 1.0e6f;

bool SaneCoordinate(float value) { return std::isfinite(value) && std::fabs(value) < kCoordinateLimit; }

}  // namespace

Surface::Surface(Surface&& other) noexcept { *this = std::move(other); }

Surface& Surface::operator=(Surface&& other) noexcept {
    // Moving a surface into itself keeps it as it is.
    if (this == &other) return *this;
    width = std::exchange(other.width, 0);
    height = std::exchange(other.height, 0);
    pixels = std::exchange(other.pixels, nullptr);
    hasAlpha = std::exchange(other.hasAlpha, false);
    // The moved-from surface is left at 0 x 0 with no pixels.
    ownsPixels = std::exchange(other.ownsPixels, true);
    owned_ = std::move(other.owned_);
    return *this;
}

void Surface::Create(int newWidth, int newHeight, bool alpha) {
    newWidth = std::max(newWidth, 0);
    newHeight = std::max(newHeight, 0);
    // The buffer is kept when the size is unchanged. That includes a viewed buffer, which is then
    // zeroed in place and still not owned.
    if (!pixels || newWidth != width || newHeight != height) {
        const std::size_t count = static_cast<std::size_t>(newWidth) * static_cast<std::size_t>(newHeight);
        Adopt(std::make_unique<uint32_t[]>(count), newWidth, newHeight, alpha);
    }
    hasAlpha = alpha;
    std::fill_n(pixels, PixelCount(), 0u);
}

// Replaced by a default surface, which frees any owned buffer.
void Surface::Clear() { *this = Surface(); }

void Surface::Adopt(std::unique_ptr<uint32_t[]> buffer, int newWidth, int newHeight, bool alpha) {
    owned_ = std::move(buffer);
    pixels = owned_.get();
    width = newWidth;
    height = newHeight;
    hasAlpha = alpha;
    ownsPixels = true;
}

// The surface does not own the buffer, so the caller must keep it alive while the surface is in
// use.
void Surface::View(uint32_t* buffer, int newWidth, int newHeight, bool alpha) {
    owned_.reset();
    pixels = buffer;
    width = newWidth;
    height = newHeight;
    hasAlpha = alpha;
    ownsPixels = false;
}

void AttachBuffer(Surface& surface, int width, int height, std::vector<uint32_t>& shared) {
    const std::size_t count = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
    // The shared vector only grows, and negative sides count as 0. A resize moves its data, which
    // leaves earlier views of it pointing at the old storage.
    if (shared.size() < count) shared.resize(count);
    surface.View(shared.data(), width, height, true);
}

void CreateFromAlpha(Surface& surface, int width, int height, const uint8_t* alpha) {
    surface.Create(width, height, true);
    // alpha must hold width * height bytes; each pixel becomes white with that alpha.
    for (std::size_t i = 0; i < surface.PixelCount(); ++i) surface.pixels[i] = 0x00FFFFFFu | uint32_t{alpha[i]} << 24;
}

std::unique_ptr<Surface> NewPaddedCopy(const Surface& source, int width, int height) {
    auto copy = std::make_unique<Surface>();
    copy->Create(width, height, source.hasAlpha);
    // The part of the source that fits is copied to the top-left corner, and the rest stays zero
    // from Create: a 30 x 20 image in 32 x 32 fills 30 x 20.
    if (source.pixels)
        BlitRect(source.pixels, source.width, source.height, source.width, 0, 0, width, height, copy->pixels, width);
    return copy;
}

std::unique_ptr<Surface> NewSubSurface(const Surface& source, int left, int top, int right, int bottom) {
    // Clamped to the source. An empty rectangle, or a source with no pixels, gives null.
    left = std::clamp(left, 0, source.width);
    right = std::clamp(right, 0, source.width);
    top = std::clamp(top, 0, source.height);
    bottom = std::clamp(bottom, 0, source.height);
    if (left >= right || top >= bottom || !source.pixels) return nullptr;
    auto sub = std::make_unique<Surface>();
    sub->Create(right - left, bottom - top, source.hasAlpha);
    BlitRect(source.pixels, source.width, source.height, source.width, left, top, right, bottom, sub->pixels,
             sub->width);
    return sub;
}

void BlitRect(const uint32_t* source, int sourceWidth, int sourceHeight, int sourcePitch, int left, int top,
              int right, int bottom, uint32_t* destination, int destinationPitch) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    // The right edge is also limited to left + destinationPitch, so a row never runs past the
    // destination's row length: left 10 with pitch 16 stops at 26.
    right = std::min({right, sourceWidth, left + destinationPitch});
    bottom = std::min(bottom, sourceHeight);
    if (left >= right) return;
    // The destination must hold bottom - top rows; each row copies 4 bytes per pixel.
    for (int y = top; y < bottom; ++y)
        std::memcpy(destination + static_cast<std::size_t>(y - top) * destinationPitch,
                    source + static_cast<std::size_t>(y) * sourcePitch + left,
                    static_cast<std::size_t>(right - left) * 4);
}

void RotateClockwise(Surface& surface) {
    if (!surface.pixels) return;
    const int w = surface.width, h = surface.height;
    auto turned = std::make_unique<uint32_t[]>(surface.PixelCount());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) turned[static_cast<std::size_t>(x) * h + (h - 1 - y)] = surface.Row(y)[x];
    // Always adopts a new owned buffer, even when the surface was a view.
    surface.Adopt(std::move(turned), h, w, surface.hasAlpha);
}

void RotateCounterClockwise(Surface& surface) {
    if (!surface.pixels) return;
    // Static scratch that only grows. The result is copied back into the same buffer, which holds
    // the same pixel count, so a viewed buffer stays in use.
    static std::vector<uint32_t> turned;
    if (turned.size() < surface.PixelCount()) turned.resize(surface.PixelCount());
    TurnCounterClockwise(surface, turned.data());
    std::copy_n(turned.begin(), surface.PixelCount(), surface.pixels);
    std::swap(surface.width, surface.height);
}

void TurnCounterClockwise(const Surface& surface, uint32_t* turned) {
    // Row by row of the result: its writes run in order, the reads go down a column.
    const std::size_t w = static_cast<std::size_t>(surface.width), h = static_cast<std::size_t>(surface.height);
    for (std::size_t row = 0; row < w; ++row) {
        // Result row r is source column w - 1 - r, read from top to bottom; the first row is the
        // rightmost column.
        const uint32_t* from = surface.pixels + (w - 1 - row);
        uint32_t* to = turned + row * h;
        for (std::size_t y = 0; y < h; ++y) to[y] = from[y * w];
    }
}

void CopyAlphaFrom(Surface& surface, const Surface& alphaImage) {
    // The alpha image's blue byte carries the alpha.
    ForEachOverlap(alphaImage, surface, 0, 0,
                   [](uint32_t alpha, uint32_t pixel) { return WithAlpha(pixel, (alpha >> 16) & 0xFF); });
}

uint32_t BlendColorOver(uint32_t source, uint32_t destination) {
    // What the formula below gives in these cases, bit for bit, without the arithmetic:
    // text blocks are mostly glyphs over nothing and nothing over glyphs.
    const uint32_t sourceAlpha = source >> 24, destinationAlpha = destination >> 24;
    if (sourceAlpha == 255) return source;
    if (destinationAlpha == 0) return sourceAlpha == 0 ? 0 : source;
    if (sourceAlpha == 0) return destination;
    // Porter-Duff over. Source alpha 0.5 over destination alpha 0.5 gives a = 0.75, and a red
    // channel of 255 over 0 gives 0.5 / 0.75 = 0.667, which packs to 170.
    const float as = ChannelOf(source, 3) / 255.0f, ad = ChannelOf(destination, 3) / 255.0f;
    const float a = as + (1.0f - as) * ad;
    // Nothing over nothing stays nothing; dividing by the zero alpha would make NaN channels.
    if (a <= 0.0f) return 0;
    uint32_t result = PackUnit(a) << 24;
    for (int channel = 0; channel < 3; ++channel) {
        const float cs = ChannelOf(source, channel) / 255.0f, cd = ChannelOf(destination, channel) / 255.0f;
        result |= PackUnit(((1.0f - as) * ad * cd + as * cs) / a) << (8 * channel);
    }
    return result;
}

uint32_t ScaleAlpha(uint32_t pixel, float factor) {
    // Alpha 200 with factor 0.5 gives 100; the result is clamped to 0..255 and truncated.
    const float alpha = std::clamp(ChannelOf(pixel, 3) / 255.0f * factor, 0.0f, 1.0f);
    return WithAlpha(pixel, static_cast<uint32_t>(alpha * 255.0f));
}

void BlendSurfaceAt(const Surface& source, Surface& destination, int x, int y, float factor) {
    // A factor of exactly 1 leaves the source alpha unscaled and takes the four-pixel row path.
    if (factor == 1.0f) {
        ForEachOverlapRow(source, destination, x, y, BlendRowOver);
        return;
    }
    ForEachOverlap(source, destination, x, y, [factor](uint32_t from, uint32_t to) {
        return BlendColorOver(ScaleAlpha(from, factor), to);
    });
}

void BlitSurfaceAt(const Surface& source, Surface& destination, int x, int y) {
    ForEachOverlap(source, destination, x, y, [](uint32_t from, uint32_t) { return from; });
}

void DirectionalBlur(Surface& surface, int dx, int dy, int radius, float strength) {
    if (!surface.pixels) return;
    static std::vector<uint32_t> shared;
    Surface buffer;
    // The shared static scratch starts at zero; each shifted copy is blended over it.
    AttachBuffer(buffer, surface.width, surface.height, shared);
    std::fill_n(buffer.pixels, buffer.PixelCount(), 0u);
    // Copy i gets weight c(1 - c|i|) times strength, where c = 1/(radius + 1). For radius 2 that
    // is 1/3 at the centre, 2/9 at distance 1 and 1/9 at distance 2; the weights add up to 1.
    const float c = 1.0f / static_cast<float>(radius + 1);
    for (int i = -radius; i <= radius; ++i)
        BlendSurfaceAt(surface, buffer, i * dx, i * dy, c * (1.0f - c * static_cast<float>(std::abs(i))) * strength);
    CopyResized(buffer, surface);
}

void FillRect(Surface& surface, int x, int y, int width, int height, uint32_t colour) {
    if (!surface.pixels) return;
    // Clipped to the surface; a negative width or height fills nothing.
    const int left = std::max(x, 0), right = std::min(x + width, surface.width);
    const int top = std::max(y, 0), bottom = std::min(y + height, surface.height);
    for (int row = top; row < bottom && left < right; ++row) std::fill(surface.Row(row) + left, surface.Row(row) + right, colour);
}

uint32_t LerpColor(uint32_t a, uint32_t b, float t) {
    // The result is always opaque, and a and b's alphas are ignored. t outside 0..1 extrapolates,
    // and each channel is clamped to 0..255.
    uint32_t result = 0xFF000000u;
    for (int channel = 0; channel < 3; ++channel) {
        const float from = static_cast<float>(ChannelOf(a, channel)), to = static_cast<float>(ChannelOf(b, channel));
        result |= static_cast<uint32_t>(std::clamp(from + (to - from) * t, 0.0f, 255.0f)) << (8 * channel);
    }
    return result;
}

void VerticalGradient(Surface& surface, uint32_t top, uint32_t bottom) {
    // Equal colours ignoring alpha become a plain tint. A surface with no pixels goes the same
    // way, and the tint then changes nothing.
    if ((top & 0x00FFFFFFu) == (bottom & 0x00FFFFFFu) || !surface.pixels) return TintSurface(surface, top);
    for (int y = 0; y < surface.height; ++y) {
        // t runs as y / height, so the last row stops short of the bottom colour: height 4 gives
        // 0, 0.25, 0.5 and 0.75.
        const uint32_t colour = LerpColor(top, bottom, static_cast<float>(y) / static_cast<float>(surface.height));
        uint32_t* row = surface.Row(y);
        // Each pixel keeps its alpha; only its colour is replaced.
        for (int x = 0; x < surface.width; ++x) row[x] = (row[x] & 0xFF000000u) | (colour & 0x00FFFFFFu);
    }
}

void TintSurface(Surface& surface, uint32_t colour) {
    ForEachPixel(surface, [colour](uint32_t pixel) { return (pixel & 0xFF000000u) | (colour & 0x00FFFFFFu); });
}

void PlotCoverage(int x, int y, float coverage, Surface& surface) {
    if (!surface.pixels || x < 0 || y < 0 || x >= surface.width || y >= surface.height) return;
    uint32_t& pixel = surface.Row(y)[x];
    // White with the coverage as alpha, blended over the pixel: coverage 0.5 over a clear pixel
    // gives 0x7FFFFFFF.
    pixel = BlendColorOver(WithAlpha(0x00FFFFFFu, PackUnit(coverage)), pixel);
}

namespace {

float FractionalPart(float v) { return v - std::floor(v); }
float ReverseFraction(float v) { return 1.0f - FractionalPart(v); }

struct WuPlotter {
    Surface& surface;
    bool steep;
    // A steep line is walked along y, so major and minor are swapped back into x and y here.
    void operator()(int major, int minor, float coverage) const {
        if (steep)
            PlotCoverage(minor, major, coverage, surface);
        else
            PlotCoverage(major, minor, coverage, surface);
    }
};

// One end point of a Wu line; returns the end's pixel on the major axis.
int PlotLineEnd(const WuPlotter& plot, float major, float minor, float gradient, bool isStart) {
    const float end = std::round(major);
    const float at = minor + gradient * (end - major);
    // The share of the end pixel the line covers along the major axis: a start at 2.2 rounds to
    // pixel 2 with a share of 1 - frac(2.7) = 0.3.
    const float gap = isStart ? ReverseFraction(major + 0.5f) : FractionalPart(major + 0.5f);
    const int pixel = static_cast<int>(end), row = static_cast<int>(std::floor(at));
    // The coverage is split between the two rows on either side of the line's minor position at
    // the end pixel.
    plot(pixel, row, ReverseFraction(at) * gap);
    plot(pixel, row + 1, FractionalPart(at) * gap);
    return pixel;
}

}  // namespace

void DrawLineAA(float x0, float y0, float x1, float y1, Surface& surface) {
    if (!SaneCoordinate(x0) || !SaneCoordinate(y0) || !SaneCoordinate(x1) || !SaneCoordinate(y1)) return;
    // Walking along the longer axis sets exactly one step per pixel.
    const bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
    if (steep) {
        std::swap(x0, y0);
        std::swap(x1, y1);
    }
    if (x0 > x1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    const float dx = x1 - x0;
    // Equal ends give a zero dx and a gradient of 1.
    const float gradient = dx == 0.0f ? 1.0f : (y1 - y0) / dx;
    const WuPlotter plot{surface, steep};
    const int first = PlotLineEnd(plot, x0, y0, gradient, true);
    const int last = PlotLineEnd(plot, x1, y1, gradient, false);
    // Only the span that can touch the surface is walked.
    const int extent = steep ? surface.height : surface.width;
    // Interior pixels are those between the two end pixels, clipped to 0 .. extent, so an
    // off-surface stretch costs nothing.
    const int begin = std::max(first + 1, 0), end = std::min(last, extent);
    // Starts from the minor position at the rounded first pixel and moves it forward to begin, the
    // first interior pixel walked.
    float minor = y0 + gradient * (std::round(x0) - x0) + gradient * static_cast<float>(begin - first);
    for (int major = begin; major < end; ++major, minor += gradient) {
        const int row = static_cast<int>(std::floor(minor));
        plot(major, row, ReverseFraction(minor));
        plot(major, row + 1, FractionalPart(minor));
    }
}

namespace {

void FillPolygonWhite(const std::vector<SurfacePoint>& polygon, Surface& surface) {
    // The stride is 4 bytes per pixel; opaque white sets all four bytes, so the channel order does
    // not matter.
    agg::rendering_buffer buffer(reinterpret_cast<agg::int8u*>(surface.pixels), surface.width, surface.height,
                                 surface.width * 4);
    agg::pixfmt_rgba32 format(buffer);
    agg::renderer_base<agg::pixfmt_rgba32> base(format);
    agg::rasterizer_scanline_aa<> rasterizer;
    agg::scanline_u8 scanline;
    // The polygon must not be empty; StrokePolyline passes 2n points, with n of at least 2.
    rasterizer.move_to_d(polygon[0].x, polygon[0].y);
    for (std::size_t i = 1; i < polygon.size(); ++i) rasterizer.line_to_d(polygon[i].x, polygon[i].y);
    rasterizer.close_polygon();
    agg::render_scanlines_aa_solid(rasterizer, scanline, base, agg::rgba8(255, 255, 255, 255));
}

bool SamePoint(const SurfacePoint& a, const SurfacePoint& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

void StrokePolyline(const SurfacePoint* points, int count, float width, Surface& surface) {
    // Reused across calls; grows with the longest outline seen.
    static std::vector<SurfacePoint> store, polygon;
    store.clear();
    for (int i = 0; i < count; ++i) {
        // A single bad point abandons the whole stroke.
        if (!SaneCoordinate(points[i].x) || !SaneCoordinate(points[i].y)) return;
        // Consecutive repeats are dropped, so no segment has zero length in the square root below.
        if (store.empty() || !SamePoint(store.back(), points[i])) store.push_back(points[i]);
    }
    while (store.size() > 1 && SamePoint(store.back(), store.front())) store.pop_back();
    const std::size_t n = store.size();
    if (n < 2 || !surface.pixels) return;
    // A width of exactly 1 draws each edge, the closing one included, as an anti-aliased line.
    if (width == 1.0f) {
        for (std::size_t i = 0; i < n; ++i) {
            const SurfacePoint& a = store[i];
            const SurfacePoint& b = store[(i + 1) % n];
            DrawLineAA(a.x, a.y, b.x, b.y, surface);
        }
        return;
    }
    // The first n points run along one side of the outline, and the last n run back along the
    // other side in reverse, forming one closed band.
    polygon.resize(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const SurfacePoint& p = store[i];
        const SurfacePoint& next = store[(i + 1) % n];
        const float dx = next.x - p.x, dy = next.y - p.y;
        const float scale = width * 0.5f / std::sqrt(dx * dx + dy * dy);
        // Each point is offset by half the width across its outgoing segment. From (0,0) to (10,0)
        // with width 4, the scale is 0.2, giving (0,-2) and (0,2).
        polygon[i] = {p.x + dy * scale, p.y - dx * scale};
        polygon[2 * n - 1 - i] = {p.x - dy * scale, p.y + dx * scale};
    }
    FillPolygonWhite(polygon, surface);
}

bool NextPowerOfTwo(int& width, int& height) {
    auto round = [](int v) {
        int p = 1;
        while (p < v && p < (1 << 30)) p <<= 1;
        return p;
    };
    const int w = round(width), h = round(height);
    const bool changed = w != width || h != height;
    width = w;
    height = h;
    return changed;
}

bool ExtendEdges(int imageWidth, uint32_t* pixels, int paddedWidth, int imageHeight, int paddedHeight) {
    // False only when there is no padding; an empty image in a larger buffer still returns true.
    if (imageWidth >= paddedWidth && imageHeight >= paddedHeight) return false;
    if (imageWidth < 1 || imageHeight < 1 || !pixels) return true;
    const auto row = [&](int y) { return pixels + static_cast<std::size_t>(y) * paddedWidth; };
    const bool extraColumn = imageWidth < paddedWidth;
    // The column to the right of the image and the row below it repeat its last column and row. A
    // 30 x 20 image in 32 x 32 fills column 30 and the first 31 pixels of row 20, the corner
    // included.
    if (extraColumn)
        for (int y = 0; y < imageHeight; ++y) row(y)[imageWidth] = row(y)[imageWidth - 1];
    if (imageHeight < paddedHeight) std::copy_n(row(imageHeight - 1), imageWidth + (extraColumn ? 1 : 0), row(imageHeight));
    return true;
}

void CopyResized(const Surface& source, Surface& destination) {
    if (!source.pixels || !destination.pixels) return;
    // The same size means a plain copy; any other size is box-resampled. The source's hasAlpha is
    // carried over in both cases.
    if (source.width == destination.width && source.height == destination.height)
        std::copy_n(source.pixels, source.PixelCount(), destination.pixels);
    else
        ResampleBox(source.pixels, source.width, source.height, source.width, destination.pixels, destination.width,
                    destination.height, destination.width);
    destination.hasAlpha = source.hasAlpha;
}

void CopyPixelRows(Surface& surface, const uint8_t* source, int bytesPerPixel, int sourceRowLength) {
    if (!surface.pixels || bytesPerPixel < 1) return;
    // Up to 4 bytes are copied into each pixel's low bytes and the rest are zeroed. A 3-byte
    // source gives alpha 0, and bytes past the fourth are skipped.
    const int copied = std::min(bytesPerPixel, 4);
    for (int y = 0; y < surface.height; ++y) {
        const uint8_t* from = source + static_cast<std::size_t>(y) * sourceRowLength;
        uint32_t* to = surface.Row(y);
        for (int x = 0; x < surface.width; ++x, from += bytesPerPixel) {
            to[x] = 0;
            std::memcpy(&to[x], from, copied);
        }
    }
}

void SetOpaque(Surface& surface) {
    // Every pixel's alpha byte is set to 255.
    ForEachPixel(surface, [](uint32_t pixel) { return pixel | 0xFF000000u; });
}

namespace {

struct BoxTap {
    int first;  // index into the weights
    int count;
};

// Coverage of every source pixel by every destination pixel's footprint along one axis.
void BoxWeights(int sourceSize, int destinationSize, std::vector<BoxTap>& taps, std::vector<int>& indices,
                std::vector<float>& weights) {
    // Shrinking 5 to 2 gives a scale of 2.5. Destination 0 covers 0 to 2.5: pixels 0 and 1 with
    // weight 1 and pixel 2 with weight 0.5. Destination 1 takes pixel 2 with weight 0.5 and pixels
    // 3 and 4 with weight 1.
    const double scale = static_cast<double>(sourceSize) / destinationSize;
    taps.resize(destinationSize);
    indices.clear();
    weights.clear();
    for (int d = 0; d < destinationSize; ++d) {
        const double start = d * scale, end = (d + 1) * scale;
        const int first = static_cast<int>(std::floor(start));
        // The 0.001 margin keeps a footprint that ends just past a whole pixel from taking in the
        // next pixel. A pixel with no coverage is skipped below.
        const int last = std::min(static_cast<int>(std::ceil(end - 0.001)), sourceSize);
        taps[d] = {static_cast<int>(weights.size()), 0};
        for (int s = first; s < last; ++s) {
            const double covered = std::min(end, s + 1.0) - std::max(start, static_cast<double>(s));
            if (covered <= 0) continue;
            indices.push_back(s);
            weights.push_back(static_cast<float>(covered));
            ++taps[d].count;
        }
    }
}

}  // namespace

void ResampleBox(const uint32_t* source, int sourceWidth, int sourceHeight, int sourcePitch, uint32_t* destination,
                 int destinationWidth, int destinationHeight, int destinationPitch) {
    if (sourceWidth < 1 || sourceHeight < 1 || destinationWidth < 1 || destinationHeight < 1) return;
    std::vector<BoxTap> tapsX, tapsY;
    std::vector<int> indexX, indexY;
    std::vector<float> weightX, weightY;
    BoxWeights(sourceWidth, destinationWidth, tapsX, indexX, weightX);
    BoxWeights(sourceHeight, destinationHeight, tapsY, indexY, weightY);
    for (int dy = 0; dy < destinationHeight; ++dy) {
        for (int dx = 0; dx < destinationWidth; ++dx) {
            // Each channel, alpha included, is averaged on its own, not premultiplied.
            std::array<float, 4> sum{};
            float total = 0;
            for (int j = tapsY[dy].first; j < tapsY[dy].first + tapsY[dy].count; ++j) {
                const uint32_t* row = source + static_cast<std::size_t>(indexY[j]) * sourcePitch;
                for (int i = tapsX[dx].first; i < tapsX[dx].first + tapsX[dx].count; ++i) {
                    const float weight = weightX[i] * weightY[j];
                    const uint32_t pixel = row[indexX[i]];
                    for (int c = 0; c < 4; ++c) sum[c] += weight * static_cast<float>(ChannelOf(pixel, c));
                    total += weight;
                }
            }
            uint32_t result = 0;
            // A pixel with no weight gives 0; otherwise each channel is rounded by adding 0.5 and
            // clamped.
            for (int c = 0; c < 4 && total > 0; ++c)
                result |= static_cast<uint32_t>(std::clamp(sum[c] / total + 0.5f, 0.0f, 255.0f)) << (8 * c);
            destination[static_cast<std::size_t>(dy) * destinationPitch + dx] = result;
        }
    }
}
