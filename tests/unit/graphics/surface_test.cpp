/*
 * Exercises a 32-bit pixel Surface and the free functions around it: creating and sharing buffers,
 * sub-rectangles, padding and rotation, the source-over blend and the blitters built on it, fills,
 * gradients and blur, power-of-two padding and resampling, conversion to packed formats with
 * optional dithering, and anti-aliased lines and strokes. Pixels are built with Rgba and compared
 * whole through PixelsOf. Create zero-fills, so untouched pixels read as 0, which is transparent.
 * BlendColorOver is first checked against the floating-point reference FormulaOver, then serves as
 * the per-pixel reference for BlendSurfaceAt.
 */
#include "graphics/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// Red sits in bits 0-7 and alpha in bits 24-31, the layout every expected value below assumes.
uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | g << 8 | b << 16 | a << 24; }
uint32_t AlphaOf(uint32_t pixel) { return pixel >> 24; }

// A surface whose pixel i holds the value i + 1 (opaque), so positions can be traced.
Surface Numbered(int width, int height) {
    Surface s;
    s.Create(width, height, true);
    for (std::size_t i = 0; i < s.PixelCount(); ++i) s.pixels[i] = static_cast<uint32_t>(i + 1);
    return s;
}

// Copies every pixel into a vector so whole surfaces compare with one EXPECT_EQ.
std::vector<uint32_t> PixelsOf(const Surface& s) { return {s.pixels, s.pixels + s.PixelCount()}; }

// Re-creating at the same size keeps the buffer but zeroes it and takes the new alpha flag. Clear
// leaves a null, zero-width surface with ownsPixels set.
TEST(Surface, CreateReusesSameSizeAndZeroFills) {
    Surface s = Numbered(3, 2);
    uint32_t* before = s.pixels;
    s.Create(3, 2, false);
    EXPECT_EQ(s.pixels, before);
    EXPECT_FALSE(s.hasAlpha);
    EXPECT_EQ(PixelsOf(s), std::vector<uint32_t>(6, 0));
    s.Clear();
    EXPECT_EQ(s.pixels, nullptr);
    EXPECT_EQ(s.width, 0);
    EXPECT_TRUE(s.ownsPixels);
}

// AttachBuffer grows the shared vector to at least width × height and points the surface into it
// without ownership, marked as having alpha. Attaching again at a smaller size leaves the vector's
// storage where it was.
TEST(Surface, AttachBufferMakesAGrowingView) {
    std::vector<uint32_t> shared(2);
    Surface s = Numbered(2, 2);
    AttachBuffer(s, 4, 4, shared);
    EXPECT_GE(shared.size(), 16u);
    EXPECT_EQ(s.pixels, shared.data());
    EXPECT_FALSE(s.ownsPixels);
    EXPECT_TRUE(s.hasAlpha);
    const uint32_t* grown = shared.data();
    AttachBuffer(s, 2, 2, shared);  // smaller: the buffer is kept
    EXPECT_EQ(shared.data(), grown);
}

// Right and bottom are exclusive, and the rectangle is clamped to the 4×4 source. For example, (1,
// 2)-(3, 4) is 2×2 and starts at row 2, column 1, numbered 2·4 + 1 + 1 = 10. A rectangle left with
// no width or height, such as one starting at x 4 or spanning 2..2, yields null.
TEST(Surface, NewSubSurfaceClampsTheRectangle) {
    const Surface s = Numbered(4, 4);
    struct Case {
        int left, top, right, bottom, width, height;
        uint32_t first;
    };
    for (const Case& c : {Case{-5, -5, 10, 10, 4, 4, 1}, Case{1, 2, 3, 4, 2, 2, 10}, Case{3, 3, 9, 9, 1, 1, 16}}) {
        SCOPED_TRACE(c.left);
        const auto sub = NewSubSurface(s, c.left, c.top, c.right, c.bottom);
        ASSERT_NE(sub, nullptr);
        EXPECT_EQ(sub->width, c.width);
        EXPECT_EQ(sub->height, c.height);
        EXPECT_EQ(sub->pixels[0], c.first);
    }
    EXPECT_EQ(NewSubSurface(s, 4, 0, 8, 4), nullptr);
    EXPECT_EQ(NewSubSurface(s, 2, 2, 2, 3), nullptr);
}

// The copy keeps the overlapping top-left part and zeroes the rest. Growing to 3×3 adds a zero
// column and row, shrinking to 1×1 keeps pixel 1, and an empty source gives all zeros.
TEST(Surface, NewPaddedCopyKeepsTopLeftAndZeroesTheRest) {
    const Surface s = Numbered(2, 2);
    const auto padded = NewPaddedCopy(s, 3, 3);
    EXPECT_EQ(PixelsOf(*padded), (std::vector<uint32_t>{1, 2, 0, 3, 4, 0, 0, 0, 0}));
    const auto cut = NewPaddedCopy(s, 1, 1);
    EXPECT_EQ(PixelsOf(*cut), (std::vector<uint32_t>{1}));
    const auto fromEmpty = NewPaddedCopy(Surface(), 2, 1);
    EXPECT_EQ(PixelsOf(*fromEmpty), (std::vector<uint32_t>{0, 0}));
}

// Clockwise, the 3×2 image becomes 2×3 and its first row is the old left column read bottom-up (4,
// 1). Counter-clockwise undoes that, and a second counter-clockwise turn puts the old right column
// first, top-down (3, 6).
TEST(Surface, RotationsTurnAQuarterEachWay) {
    // 1 2 3
    // 4 5 6
    Surface s = Numbered(3, 2);
    RotateClockwise(s);
    ASSERT_EQ(s.width, 2);
    ASSERT_EQ(s.height, 3);
    EXPECT_EQ(PixelsOf(s), (std::vector<uint32_t>{4, 1, 5, 2, 6, 3}));
    RotateCounterClockwise(s);
    EXPECT_EQ(s.width, 3);
    EXPECT_EQ(PixelsOf(s), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));
    RotateCounterClockwise(s);
    EXPECT_EQ(PixelsOf(s), (std::vector<uint32_t>{3, 6, 2, 5, 1, 4}));
}

// Only the overlap of the 3×1 image and the 2×2 mask, two pixels, is touched. Each of those pixels
// takes the mask pixel's blue byte (30, 40) as its alpha, while the third keeps 255 and no colour
// changes.
TEST(Surface, CopyAlphaFromTakesBlueOfTheCommonPart) {
    Surface image;
    image.Create(3, 1, false);
    image.pixels[0] = image.pixels[1] = image.pixels[2] = Rgba(9, 9, 9, 255);
    Surface alpha;
    alpha.Create(2, 2, false);
    alpha.pixels[0] = Rgba(1, 2, 30, 4);
    alpha.pixels[1] = Rgba(1, 2, 40, 4);
    CopyAlphaFrom(image, alpha);
    EXPECT_EQ(PixelsOf(image), (std::vector<uint32_t>{Rgba(9, 9, 9, 30), Rgba(9, 9, 9, 40), Rgba(9, 9, 9, 255)}));
}

// Arguments are source, then destination. Two transparent pixels give 0 without a division by zero
// alpha, a transparent source leaves the destination as it is, and an opaque source replaces it.
TEST(Surface, BlendColorOver) {
    const uint32_t red = Rgba(200, 10, 20, 255);
    EXPECT_EQ(BlendColorOver(Rgba(10, 20, 30, 0), Rgba(40, 50, 60, 0)), 0u);  // no 0/0
    EXPECT_EQ(BlendColorOver(0, red), red);
    EXPECT_EQ(BlendColorOver(red, Rgba(1, 2, 3, 77)), red);
    EXPECT_EQ(BlendColorOver(Rgba(255, 255, 255, 128), Rgba(0, 0, 0, 255)), Rgba(128, 128, 128, 255));
    // Half over half: alpha 0.75; colour weighted 2:1 towards the source.
    const uint32_t mixed = BlendColorOver(Rgba(255, 0, 0, 128), Rgba(0, 0, 255, 128));
    // Result alpha is 0.502 + 0.498·0.502 ≈ 0.752, i.e. 191. Red is 0.502·255/0.752 ≈ 170, and
    // blue is 0.498·0.502·255/0.752 ≈ 84.8, truncated to 84.
    EXPECT_NEAR(AlphaOf(mixed), 191, 1);
    EXPECT_NEAR(mixed & 0xFF, 170, 1);
    EXPECT_NEAR((mixed >> 16) & 0xFF, 84, 1);
}

// The blend of "source over destination" in floating point, as it is defined; the fast
// cases (an opaque source, a transparent destination or source) must give the very same
// bits, over every alpha and channel value.
uint32_t FormulaOver(uint32_t source, uint32_t destination) {
    auto channel = [](uint32_t pixel, int i) { return static_cast<float>((pixel >> (8 * i)) & 0xFF) / 255.0f; };
    // Scaling by 255.001 rather than 255 lets a float that lands a hair below k/255 still truncate
    // to k.
    auto pack = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.001f); };
    const float as = channel(source, 3), ad = channel(destination, 3);
    const float a = as + (1.0f - as) * ad;
    // Both inputs are transparent: return 0 instead of dividing by a zero alpha.
    if (a <= 0.0f) return 0;
    uint32_t result = pack(a) << 24;
    // Each colour channel mixes the two colours by their shares of the result alpha.
    for (int i = 0; i < 3; ++i)
        result |= pack(((1.0f - as) * ad * channel(destination, i) + as * channel(source, i)) / a) << (8 * i);
    return result;
}

// Covers every alpha and channel value 0..255 against three plain colours in three shortcut
// shapes: 256·256·3·3 = 589,824 comparisons. Failures are counted so one assertion reports them
// all.
TEST(Surface, BlendColorOverShortcutsMatchTheFormula) {
    int wrong = 0;
    for (uint32_t alpha = 0; alpha < 256; ++alpha)
        for (uint32_t c = 0; c < 256; ++c)
            for (const uint32_t other : {0u, 77u, 255u}) {
                // Offsetting the channels by 85 and 170 makes the three differ, so a swapped
                // channel shows.
                const uint32_t varied = Rgba(c, (c + 85) & 0xFF, (c + 170) & 0xFF, alpha);
                // The plain colour has alpha 0, so it is the transparent side; in the opaque case
                // it takes the loop's alpha instead.
                const uint32_t plain = Rgba(other, 255 - other, other / 2, 0);
                const std::pair<uint32_t, uint32_t> cases[] = {
                    {varied, plain},                          // over nothing
                    {plain, varied},                          // nothing over it
                    {varied | 0xFF000000u, plain | alpha << 24},  // opaque over anything
                };
                for (const auto& [source, destination] : cases)
                    wrong += BlendColorOver(source, destination) != FormulaOver(source, destination);
            }
    EXPECT_EQ(wrong, 0);
}

// A whole glyph blended at full opacity goes four pixels at a time where it can: every
// pixel, in groups of shortcuts, mixed groups and row tails, at offsets that clip, must be
// BlendColorOver of the two.
TEST(Surface, BlendingAtFullOpacityIsBlendColorOverEachPixel) {
    // The kinds are transparent black, transparent with colour, opaque, half and nearly
    // transparent. Groups of four therefore hit each shortcut and the general blend.
    const uint32_t kinds[] = {0, Rgba(10, 20, 30, 0), Rgba(200, 10, 20, 255), Rgba(255, 0, 0, 128), Rgba(5, 6, 7, 1)};
    // Widths below, at and above multiples of four leave row tails of every length. An x of -2
    // clips on the left, and 1 reaches the last column of a destination one pixel wider.
    for (const int width : {1, 3, 4, 5, 9, 13})
        for (const int x : {-2, 0, 1}) {
            Surface source, destination, expected;
            source.Create(width, 3, true);
            destination.Create(width + 1, 4, true);
            // Source and destination step through the kinds at different rates, so their runs are
            // uneven and a group of four often mixes kinds.
            for (std::size_t i = 0; i < source.PixelCount(); ++i) source.pixels[i] = kinds[(i * 7 / 3) % 5];
            for (std::size_t i = 0; i < destination.PixelCount(); ++i) destination.pixels[i] = kinds[(i * 3 / 2 + 1) % 5];
            expected.Create(destination.width, destination.height, true);
            std::copy_n(destination.pixels, destination.PixelCount(), expected.pixels);
            // The expected picture is blended pixel by pixel at row offset 1, skipping columns
            // outside the destination. The rows always fit: 3 rows starting at 1 in a height of 4.
            for (int sy = 0; sy < source.height; ++sy)
                for (int sx = 0; sx < source.width; ++sx) {
                    const int dx = sx + x, dy = sy + 1;
                    if (dx < 0 || dx >= expected.width) continue;
                    uint32_t& pixel = expected.Row(dy)[dx];
                    pixel = BlendColorOver(source.Row(sy)[sx], pixel);
                }
            BlendSurfaceAt(source, destination, x, 1, 1.0f);
            EXPECT_EQ(PixelsOf(destination), PixelsOf(expected)) << "width " << width << " at " << x;
        }
}

// Alpha is multiplied, truncated and clamped to 0..255, so 255·0.5 = 127.5 gives 127, 200·4 caps
// at 255 and a negative factor gives 0. Colour bytes stay unchanged.
TEST(Surface, ScaleAlphaClampsAndTruncates) {
    EXPECT_EQ(ScaleAlpha(Rgba(1, 2, 3, 255), 0.5f), Rgba(1, 2, 3, 127));
    EXPECT_EQ(ScaleAlpha(Rgba(1, 2, 3, 200), 4.0f), Rgba(1, 2, 3, 255));
    EXPECT_EQ(ScaleAlpha(Rgba(1, 2, 3, 200), -1.0f), Rgba(1, 2, 3, 0));
}

// Blitted at (2, -1), the white 2×2 square lands only its bottom-left pixel, at (2, 0). Blended at
// half opacity from (-1, 2), it lands only its top-right pixel, at (0, 2), with alpha 127 over a
// transparent background.
TEST(Surface, BlendAndBlitClipAtTheDestinationEdges) {
    Surface destination;
    destination.Create(3, 3, true);
    Surface source;
    source.Create(2, 2, true);
    FillRect(source, 0, 0, 2, 2, Rgba(255, 255, 255, 255));
    BlitSurfaceAt(source, destination, 2, -1);
    BlendSurfaceAt(source, destination, -1, 2, 0.5f);
    const uint32_t white = Rgba(255, 255, 255, 255), half = Rgba(255, 255, 255, 127);
    EXPECT_EQ(PixelsOf(destination), (std::vector<uint32_t>{0, 0, white, 0, 0, 0, half, 0, 0}));
}

// The fill starts at (-1, 1) and is 3 wide, so after clipping only columns 0 and 1 of row 1 take
// the value. Its height of 9 is cut at the last row.
TEST(Surface, FillRectClipsToTheSurface) {
    Surface s;
    s.Create(3, 2, true);
    FillRect(s, -1, 1, 3, 9, 7);
    EXPECT_EQ(PixelsOf(s), (std::vector<uint32_t>{0, 0, 0, 7, 7, 0}));
}

// Row y takes the top colour moved y/height of the way to the bottom one, so the second of two
// rows gets the midpoint (50, 100, 100). Gradient and tint keep each pixel's own alpha and ignore
// the alpha bytes of the colours given.
TEST(Surface, GradientAndTintKeepAlpha) {
    Surface s;
    s.Create(1, 2, true);
    s.pixels[0] = Rgba(0, 0, 0, 10);
    s.pixels[1] = Rgba(0, 0, 0, 20);
    VerticalGradient(s, Rgba(0, 100, 200, 0), Rgba(100, 100, 0, 0));
    EXPECT_EQ(PixelsOf(s), (std::vector<uint32_t>{Rgba(0, 100, 200, 10), Rgba(50, 100, 100, 20)}));
    TintSurface(s, Rgba(1, 2, 3, 99));
    EXPECT_EQ(PixelsOf(s), (std::vector<uint32_t>{Rgba(1, 2, 3, 10), Rgba(1, 2, 3, 20)}));
    // LerpColor at 0.5 moves each channel halfway to the second colour and returns alpha 255 even
    // though both inputs have 0.
    EXPECT_EQ(LerpColor(Rgba(0, 0, 0, 0), Rgba(200, 100, 50, 0), 0.5f), Rgba(100, 50, 25, 255));
}

TEST(Surface, DirectionalBlurSpreadsByTriangleWeights) {
    Surface s;
    s.Create(5, 1, true);
    s.pixels[2] = Rgba(255, 255, 255, 255);
    DirectionalBlur(s, 1, 0, 1, 1.0f);
    std::vector<uint32_t> alpha;
    for (uint32_t p : PixelsOf(s)) alpha.push_back(AlphaOf(p));
    EXPECT_EQ(alpha, (std::vector<uint32_t>{0, 63, 127, 63, 0}));

    // With these arguments, an opaque numbered image comes back unchanged.
    Surface same = Numbered(3, 3);
    for (std::size_t i = 0; i < same.PixelCount(); ++i) same.pixels[i] |= 0xFF000000u;
    const std::vector<uint32_t> before = PixelsOf(same);
    DirectionalBlur(same, 0, 1, 0, 1.0f);
    EXPECT_EQ(PixelsOf(same), before);
}

// Each side is rounded up to a power of two, and the result tells whether either side changed. So
// 100 becomes 128, 64 stays 64, 1 is already a power and 3 becomes 4.
TEST(Surface, NextPowerOfTwo) {
    int w = 100, h = 64;
    EXPECT_TRUE(NextPowerOfTwo(w, h));
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 64);
    w = 64;
    EXPECT_FALSE(NextPowerOfTwo(w, h));
    w = 1, h = 3;
    EXPECT_TRUE(NextPowerOfTwo(w, h));
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 4);
}

// The padding column repeats each row's last pixel, and the padding row repeats the last image
// row, corner (9) included. The call returns false when the image already fills the buffer, and a
// one-row image is copied down whole.
TEST(Surface, ExtendEdgesDuplicatesLastColumnAndRow) {
    // 3 x 3 image in a 4 x 4 padded buffer.
    std::vector<uint32_t> p = {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 0};
    EXPECT_TRUE(ExtendEdges(3, p.data(), 4, 3, 4));
    EXPECT_EQ(p, (std::vector<uint32_t>{1, 2, 3, 3, 4, 5, 6, 6, 7, 8, 9, 9, 7, 8, 9, 9}));
    EXPECT_FALSE(ExtendEdges(4, p.data(), 4, 4, 4));
    std::vector<uint32_t> wide = {1, 2, 0, 0};  // 2 x 1 image padded to 2 x 2
    EXPECT_TRUE(ExtendEdges(2, wide.data(), 2, 1, 2));
    EXPECT_EQ(wide, (std::vector<uint32_t>{1, 2, 1, 2}));
}

// Each output pixel averages the source span it covers, with partly covered pixels weighted by
// their share. Going from 4 to 2 gives (0+100)/2 = 50 and (200+50)/2 = 125. From 3 to 2, each
// output covers 1.5 pixels: (30 + 0.5·60)/1.5 = 40 and (0.5·60 + 90)/1.5 = 80. From 2 to 4, each
// pixel is repeated.
TEST(Surface, ResampleBoxWeighsPartialPixels) {
    struct Case {
        std::vector<uint32_t> source, expected;
    };
    for (const Case& c : {Case{{0, 100, 200, 50}, {50, 125}}, Case{{30, 60, 90}, {40, 80}},
                          Case{{10, 20}, {10, 10, 20, 20}}}) {
        std::vector<uint32_t> out(c.expected.size());
        ResampleBox(c.source.data(), static_cast<int>(c.source.size()), 1, static_cast<int>(c.source.size()), out.data(),
                    static_cast<int>(out.size()), 1, static_cast<int>(out.size()));
        EXPECT_EQ(out, c.expected);
    }
}

TEST(Surface, CopyResizedAndCopyPixelRows) {
    const Surface source = Numbered(2, 2);
    Surface same;
    same.Create(2, 2, false);
    // At the same size, CopyResized copies the pixels as they are and takes the source's alpha
    // flag.
    CopyResized(source, same);
    EXPECT_EQ(PixelsOf(same), PixelsOf(source));
    EXPECT_TRUE(same.hasAlpha);

    // Two rows of 3-byte pixels with a padded source row of 8 bytes.
    const uint8_t rows[] = {1, 2, 3, 4, 5, 6, 99, 99, 7, 8, 9, 10, 11, 12, 99, 99};
    Surface s;
    s.Create(2, 2, true);
    // Pixels are 3 bytes each, read as red, green, blue, and the row pitch of 8 skips the two 99
    // padding bytes. SetOpaque then sets alpha to 255.
    CopyPixelRows(s, rows, 3, 8);
    SetOpaque(s);
    EXPECT_EQ(PixelsOf(s), (std::vector<uint32_t>{Rgba(1, 2, 3, 255), Rgba(4, 5, 6, 255), Rgba(7, 8, 9, 255),
                                                 Rgba(10, 11, 12, 255)}));
}

// Pairs one format code with the bytes it must produce for the single test pixel.
struct KindCase {
    int kind;
    std::vector<uint8_t> bytes;
};

// For pixel (0x12, 0x34, 0x56, 0x78): kind 1 gives r, g, b; kinds 2 and 8 give the 5-6-5 word, low
// byte first. Kind 4 packs each channel's high nibble as 0x1357, and kind 9 puts alpha first as
// 0x7135. Kinds 6 and 7 give b, g, r, a; kinds 5 and 0 give no bytes, and the pointer form returns
// false for kind 5.
TEST(Surface, ConvertSurfacePixelsKinds) {
    Surface s;
    s.Create(1, 1, true);
    s.pixels[0] = Rgba(0x12, 0x34, 0x56, 0x78);
    const uint16_t rgb565 = (0x12 >> 3) << 11 | (0x34 >> 2) << 5 | 0x56 >> 3;
    const std::vector<KindCase> cases = {
        {1, {0x12, 0x34, 0x56}},
        {2, {static_cast<uint8_t>(rgb565), static_cast<uint8_t>(rgb565 >> 8)}},
        {8, {static_cast<uint8_t>(rgb565), static_cast<uint8_t>(rgb565 >> 8)}},
        {4, {0x57, 0x13}},  // 0x1357
        {9, {0x35, 0x71}},  // 0x7135
        {6, {0x56, 0x34, 0x12, 0x78}},
        {7, {0x56, 0x34, 0x12, 0x78}},
        {5, {}},
        {0, {}},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(ConvertSurfacePixels(c.kind, s), c.bytes);
    }
    uint8_t out[4];
    EXPECT_FALSE(ConvertSurfacePixels(out, 5, s));
}

// With a pitch of 8 and 4-byte pixels in b, g, r, a order, only the first 4 bytes of each row are
// written and the 0xEE filler stays.
TEST(Surface, ConvertSurfacePixelsHonoursThePitch) {
    Surface s;
    s.Create(1, 2, true);
    s.pixels[0] = Rgba(1, 2, 3, 4);
    s.pixels[1] = Rgba(5, 6, 7, 8);
    std::vector<uint8_t> rows(16, 0xEE);
    ASSERT_TRUE(ConvertSurfacePixels(rows.data(), 6, s, 8));
    EXPECT_EQ(rows, (std::vector<uint8_t>{3, 2, 1, 4, 0xEE, 0xEE, 0xEE, 0xEE, 7, 6, 5, 8, 0xEE, 0xEE, 0xEE, 0xEE}));
}

// Reads each byte pair as one 16-bit word in host byte order.
std::vector<uint16_t> Words(const std::vector<uint8_t>& bytes) {
    std::vector<uint16_t> words(bytes.size() / 2);
    std::memcpy(words.data(), bytes.data(), bytes.size());
    return words;
}

// With dithering, full white stops one level short of the top in the 4-bit kinds, so every nibble
// is 0xE.
TEST(Dithering, WhiteGoesToTheLevelBelowTheTop) {
    Surface white;
    white.Create(3, 2, true);
    FillRect(white, 0, 0, 3, 2, 0xFFFFFFFFu);
    EXPECT_EQ(Words(ConvertSurfacePixels(4, white, true)), std::vector<uint16_t>(6, 0xEEEE));
    EXPECT_EQ(Words(ConvertSurfacePixels(9, white, true)), std::vector<uint16_t>(6, 0xEEEE));
    // 5 bits: level 247 keeps 30; 6 bits: level 251 keeps 62.
    EXPECT_EQ(Words(ConvertSurfacePixels(2, white, true)), std::vector<uint16_t>(6, 30 << 11 | 62 << 5 | 30));
    EXPECT_EQ(white.pixels[0], 0xFFFFFFFFu);  // the surface itself is untouched
}

TEST(Dithering, ErrorMovesRightAndDown) {
    // Red values 31 24 / 28 28: the first pixel's error (16) lifts its right and lower
    // neighbours over the next level; the last one gets nothing.
    Surface s;
    s.Create(2, 2, true);
    const uint32_t reds[] = {31, 24, 28, 28};
    for (int i = 0; i < 4; ++i) s.pixels[i] = Rgba(reds[i], 0, 0, 0);
    std::vector<uint16_t> redNibbles;
    // The top nibble of a kind-4 word is red.
    for (uint16_t w : Words(ConvertSurfacePixels(4, s, true))) redNibbles.push_back(w >> 12);
    EXPECT_EQ(redNibbles, (std::vector<uint16_t>{0, 1, 1, 0}));
    redNibbles.clear();
    // Without dithering, each value keeps only its high nibble, so 31, 24 and 28 all give 1.
    for (uint16_t w : Words(ConvertSurfacePixels(4, s))) redNibbles.push_back(w >> 12);
    EXPECT_EQ(redNibbles, (std::vector<uint16_t>{1, 1, 1, 1}));
}

// The line runs from x 1 to 5 on row 2. Its end pixels are half covered and get alpha 127, the
// three between get 255, the line is white, and row 3 stays clear.
TEST(Surface, DrawLineAAWeighsEndsByTheirFraction) {
    Surface s;
    s.Create(8, 4, true);
    DrawLineAA(1, 2, 5, 2, s);
    std::vector<uint32_t> row2, row3;
    for (int x = 0; x < 8; ++x) row2.push_back(AlphaOf(s.Row(2)[x])), row3.push_back(AlphaOf(s.Row(3)[x]));
    EXPECT_EQ(row2, (std::vector<uint32_t>{0, 127, 255, 255, 255, 127, 0, 0}));
    EXPECT_EQ(row3, std::vector<uint32_t>(8, 0));
    EXPECT_EQ(s.Row(2)[3], 0xFFFFFFFFu);
}

// The long line at y 1.5 marks row 1, column 2, while the line starting at NaN leaves row 3,
// column 3 transparent.
TEST(Surface, DrawLineAAIgnoresWhatLiesOutside) {
    Surface s;
    s.Create(4, 4, true);
    DrawLineAA(-1.0e5f, 1.5f, 1.0e5f, 1.5f, s);  // long, but only four columns are walked
    DrawLineAA(NAN, 0, 3, 3, s);
    EXPECT_GT(AlphaOf(s.Row(1)[2]), 0u);
    EXPECT_EQ(AlphaOf(s.Row(3)[3]), 0u);
}

// With width 1 and a closing point equal to the first, the stroke matches two DrawLineAA calls
// over the same segment in opposite directions. The single call differs, so the second pass does
// add coverage.
TEST(Surface, TwoPointPolylineOfWidthOneDrawsTheSegmentTwice) {
    Surface twice, once, polyline;
    for (Surface* s : {&twice, &once, &polyline}) s->Create(10, 10, true);
    DrawLineAA(1.3f, 1.7f, 8.2f, 6.1f, twice);
    DrawLineAA(8.2f, 6.1f, 1.3f, 1.7f, twice);
    DrawLineAA(1.3f, 1.7f, 8.2f, 6.1f, once);
    const SurfacePoint points[] = {{1.3f, 1.7f}, {8.2f, 6.1f}, {1.3f, 1.7f}};
    StrokePolyline(points, 3, 1.0f, polyline);  // the trailing copy of the first point is dropped
    EXPECT_EQ(PixelsOf(polyline), PixelsOf(twice));
    EXPECT_NE(PixelsOf(polyline), PixelsOf(once));
}

// A square outline sampled every `step` pixels, clockwise from the top-left corner.
std::vector<SurfacePoint> SampledSquare(float left, float top, float side, float step) {
    std::vector<SurfacePoint> points;
    // Each side gets side/step points, rounded: 10/0.5 gives 20 (80 points) and 10/0.01 gives 1000
    // (4000 points). Each side starts at the corner where the previous one ended.
    const int perSide = static_cast<int>(std::lround(side / step));
    const float dirs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    float x = left, y = top;
    for (const auto& d : dirs)
        for (int i = 0; i < perSide; ++i, x += d[0] * step, y += d[1] * step) points.push_back({x, y});
    return points;
}

// A width of 2 covers 1 pixel either side of the outline. The top side at y 5 fills rows 4 and 5
// around column 10, and the right side at x 15 fills columns 14 and 15 in white. The centre and
// the far corner stay transparent.
TEST(Surface, WideStrokeFillsAStripAlongTheOutline) {
    // Finely sampled, each point's own edge normal is the side's normal.
    const std::vector<SurfacePoint> square = SampledSquare(5, 5, 10, 0.5f);
    Surface s;
    s.Create(20, 20, true);
    StrokePolyline(square.data(), static_cast<int>(square.size()), 2.0f, s);
    EXPECT_EQ(AlphaOf(s.Row(4)[10]), 255u);  // rows 4 and 5 lie within y 4..6
    EXPECT_EQ(AlphaOf(s.Row(5)[10]), 255u);
    EXPECT_EQ(AlphaOf(s.Row(10)[14]), 255u);
    EXPECT_EQ(s.Row(10)[15], 0xFFFFFFFFu);
    EXPECT_EQ(AlphaOf(s.Row(10)[10]), 0u);  // inside stays clear
    EXPECT_EQ(AlphaOf(s.Row(1)[1]), 0u);
}

// The outline runs top, right, bottom, then left, so the left side at x 5 comes from points
// 3000..3999, and columns 4 and 5 of row 10 must still be opaque.
TEST(Surface, StrokePolylineTakesMoreThan1024Points) {
    // 4000 points: the left side comes last and must still be drawn.
    const std::vector<SurfacePoint> square = SampledSquare(5, 5, 10, 0.01f);
    ASSERT_EQ(square.size(), 4000u);
    Surface s;
    s.Create(20, 20, true);
    StrokePolyline(square.data(), static_cast<int>(square.size()), 2.0f, s);
    EXPECT_EQ(AlphaOf(s.Row(10)[4]), 255u);
    EXPECT_EQ(AlphaOf(s.Row(10)[5]), 255u);
    EXPECT_EQ(AlphaOf(s.Row(5)[10]), 255u);
    EXPECT_EQ(AlphaOf(s.Row(10)[10]), 0u);
}

}  // namespace
