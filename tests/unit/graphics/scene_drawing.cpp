/*
 * Draws small fixed scenes through the renderer front end: coloured boxes, one-to-one sprites,
 * rotations, blend modes, alpha test, culling, render-target output, texture uploads and tilted
 * quads. Box and TexturedBox fill most of DrawTexturedQuad's long argument list with zeros.
 * TexelTexture turns ARGB words into a texture, ordering the bytes to match the back end's
 * red/blue order. The scenes that use a target draw into it between BeginRenderToTexture and
 * EndRenderToTexture, then show it with DrawSprite. State changes such as blend mode or cull mode
 * stay in force after a scene returns, unless the scene resets them itself.
 */
#include "scene_drawing.h"

#include "graphics/render.h"
#include "graphics/render_backend.h"
#include "graphics/render_target.h"
#include "graphics/sprite_batch.h"
#include "graphics/texture.h"

namespace {

const float kRed[3] = {1, 0, 0};
const float kGreen[3] = {0, 1, 0};
const float kBlue[3] = {0, 0, 1};
const float kWhite[3] = {1, 1, 1};

// An untextured quad tinted with rgb; angle and alpha are the only other arguments that callers
// change.
void Box(float x, float y, float w, float h, const float rgb[3], float alpha = 1.0f, float angle = 0.0f) {
    DrawTexturedQuad(x, y, 0, w, h, 0, 0, 0, 0, nullptr, angle, alpha, 1, 1, rgb, 0, 0, 0, 0, 0, 0);
}

// With u1 and v1 left at 1, the whole texture covers the box.
void TexturedBox(Texture* t, float x, float y, float w, float h, float u1 = 1, float v1 = 1) {
    DrawTexturedQuad(x, y, 0, w, h, 0, 0, u1, v1, t, 0, 1, 1, 1, nullptr, 0, 0, 0, 0, 0, 0);
}

// Three rows, 16 pixels apart, for back, front and no culling. Each row holds one square of each
// winding, so the squares that vanish show which winding a mode removes. Culling is set back to
// none afterwards so later drawing is not culled.
void CullRows() {
    const int modes[3] = {kCullBack, kCullFront, kCullNone};
    for (int row = 0; row < 3; ++row) {
        SetCullMode(modes[row]);
        WindingSquare(4, 4 + 16.0f * row, false);
        WindingSquare(20, 4 + 16.0f * row, true);
    }
    SetCullMode(kCullNone);
}

// Created like TexelTexture's textures except that the seventh flag is true; the scenes use these
// textures as render targets.
Texture* RenderTarget(int width, int height) {
    return CreateBlankTexture(width, height, 0, 0, true, false, true, false, true);
}

}  // namespace

void WindingSquare(float x, float y, bool reversed) {
    const RenderVertex v[4] = {{x, y, 0, 0xFFFFFFFF, 0, 0}, {x + 8, y, 0, 0xFFFFFFFF, 0, 0},
                               {x + 8, y + 8, 0, 0xFFFFFFFF, 0, 0}, {x, y + 8, 0, 0xFFFFFFFF, 0, 0}};
    // In y-down screen space the corners run top-left, top-right, bottom-right, bottom-left. The
    // triangles 0-2-1 and 0-3-2 therefore go counter-clockwise on screen, while 0-1-2 goes
    // clockwise.
    const uint16_t backwards[6] = {0, 2, 1, 0, 3, 2};
    DrawTriangles(v, 4, reversed ? backwards : kQuadIndices, 6, nullptr, kAddressClamp, nullptr);
}

Texture* TexelTexture(int width, int height, const std::vector<uint32_t>& texels) {
    Texture* t = CreateBlankTexture(width, height, 0, 0, true, false, false, false, true);
    if (!t) return nullptr;
    std::vector<uint8_t> bytes;
    for (const uint32_t c : texels) {
        const uint8_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF, a = c >> 24;
        // Each ARGB word is split into bytes, written as R, G, B, A when the back end swaps red
        // and blue and as B, G, R, A otherwise.
        if (Backend().Facts().redBlueSwapped)
            bytes.insert(bytes.end(), {r, g, b, a});
        else
            bytes.insert(bytes.end(), {b, g, r, a});
    }
    // The last argument is the pixel layout: 1 here with four bytes a pixel, 0 in DrawUploads with
    // three, and 2 with one.
    UpdateTexture(0, 0, t, width, height, bytes.data(), 1);
    return t;
}

void DrawBoxes() {
    Box(10, 10, 20, 10, kRed);
    Box(40, 10, 20, 30, kGreen);
    Box(70, 20, 30, 30, kBlue);
    Box(50, 30, 40, 40, kWhite, 0.5f);
    const float tint[3] = {0.2f, 0.6f, 0.8f};
    Box(0, 100, 160, 20, tint);
}

void DrawSpriteOneToOne() {
    std::vector<uint32_t> texels(64);
    for (int i = 0; i < 64; ++i)
        texels[i] = 0xFF000000u | static_cast<uint32_t>(i * 4) << 16 | static_cast<uint32_t>(255 - i * 3) << 8 | (i * 37 & 255);
    Texture* t = TexelTexture(8, 8, texels);
    if (!t) return;
    TexturedBox(t, 40, 30, 8, 8);
    // Half-transparent texels over a box.
    Box(4, 4, 16, 16, kBlue);
    // The same texels at alpha 0x80, drawn at 8, 8 so they overlap the blue box, which spans 4 to
    // 20.
    for (uint32_t& c : texels) c = (c & 0xFFFFFFu) | 0x80000000u;
    Texture* half = TexelTexture(8, 8, texels);
    if (half) TexturedBox(half, 8, 8, 8, 8);
}

void DrawLetterboxed() {
    // A white backdrop with red filling its top-left quarter and green its bottom-right quarter,
    // so the edges of the drawing area can be found in the output.
    Box(0, 0, 256, 192, kWhite);
    Box(0, 0, 128, 96, kRed);
    Box(128, 96, 128, 96, kGreen);
}

void DrawRotated() {
    // The arguments after the colour, 20, 10 and 10, 10, are half the quad's width and height in
    // the second and third calls. The third call also scales by 1.5 and 0.5.
    DrawTexturedQuad(100, 50, 0, 40, 10, 0, 0, 0, 0, nullptr, 90, 1, 1, 1, kRed, 0, 0, 0, 0, 0, 0);
    DrawTexturedQuad(40, 60, 0, 40, 20, 0, 0, 0, 0, nullptr, 30, 1, 1, 1, kGreen, 20, 10, 0, 0, 0, 0);
    DrawTexturedQuad(120, 90, 0, 20, 20, 0, 0, 0, 0, nullptr, -45, 1, 1.5f, 0.5f, kBlue, 10, 10, 0, 0, 0, 0);
}

void DrawBlendModes() {
    const float background[3] = {0.4f, 0.2f, 0.8f};
    const float source[3] = {0.2f, 0.6f, 0.4f};
    // Each mode gets a 16-pixel column: an alpha-blended background, then a half-transparent
    // source box drawn in that mode over its middle.
    for (int mode = kBlendNone; mode <= kBlendMax; ++mode) {
        SetBlendMode(kBlendAlpha);
        Box(16.0f * mode, 0, 16, 32, background);
        SetBlendMode(mode);
        Box(16.0f * mode, 8, 16, 16, source, 0.5f);
    }
    // DESTCOLOR/ZERO multiplies the box colour by whatever is already under it.
    SetBlendFunc(ParseBlendFactor("DESTCOLOR"), ParseBlendFactor("ZERO"));
    Box(80, 0, 16, 32, background);
    // The unknown word gives INT_MAX, so SetBlendFunc keeps DESTCOLOR as the source factor and
    // only the destination factor becomes ONE.
    SetBlendFunc(ParseBlendFactor("no such factor"), ParseBlendFactor("ONE"));
    Box(80, 8, 16, 16, source);
}

void DrawAlphaTest() {
    SetBlendMode(kBlendNone);
    // Blending is off, so each box that passes the test is opaque white. Alpha 128/255 passes
    // GREATEREQUAL 128, and 127/255 fails.
    SetAlphaTest(ParseCompareFunc("GREATEREQUAL"), 128);
    Box(0, 0, 8, 8, kWhite, 128.0f / 255.0f);
    Box(8, 0, 8, 8, kWhite, 127.0f / 255.0f);
    // 99 passes LESS 100, and 100 does not.
    SetAlphaTest(ParseCompareFunc("LESS"), 100);
    Box(16, 0, 8, 8, kWhite, 99.0f / 255.0f);
    Box(24, 0, 8, 8, kWhite, 100.0f / 255.0f);
    // ALWAYS turns the test off, so even alpha 1/255 draws.
    SetAlphaTest(ParseCompareFunc("ALWAYS"), 0);
    Box(32, 0, 8, 8, kWhite, 1.0f / 255.0f);
}

void DrawCullSquares() {
    CullRows();
}

void DrawCullInTarget() {
    Texture* target = RenderTarget(64, 64);
    if (!target) return;
    // The cull mode set before the switch holds inside the target too.
    SetCullMode(kCullBack);
    if (!BeginRenderToTexture(target, 0xFF000040u)) return;
    WindingSquare(36, 4, false);
    WindingSquare(52, 4, true);
    CullRows();
    EndRenderToTexture();
    DrawSprite(target, "main", 0, 0, 0, 0, 1, 1, 1, nullptr, 0, 0, 0, 0);
}

void DrawTargetOrientation() {
    Texture* target = RenderTarget(40, 30);
    if (!target || !BeginRenderToTexture(target, 0xFF202020u)) return;
    // Red touches the target's top-left corner and green its bottom-right corner, while blue sits
    // low on the left. Together they show whether the target comes out flipped or shifted when
    // drawn.
    Box(0, 0, 10, 5, kRed);
    Box(30, 25, 10, 5, kGreen);
    Box(2, 20, 4, 8, kBlue);
    EndRenderToTexture();
    DrawSprite(target, "main", 4, 4, 0, 0, 1, 1, 1, nullptr, 0, 0, 0, 0);
    DrawSprite(target, "main", 50, 40, 0, 0, 1, 1, 1, nullptr, 0, 0, 0, 0);
}

// Texels mapped one to one: the two back ends sample magnified textures half a pixel apart.
void DrawClampAndWrap() {
    // The texels are red, blue, green and white. The first quad maps one texel to each pixel
    // column.
    Texture* t = TexelTexture(4, 1, {0xFFFF0000u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFFFFFFu});
    if (!t) return;
    SetBlendMode(kBlendNone);
    TexturedBox(t, 0, 0, 4, 4);
    // u runs from 0.5 to 1.5, past the texture's right edge, so the output shows how coordinates
    // beyond 1 are handled.
    DrawTexturedQuad(8, 0, 0, 4, 4, 0.5f, 0, 1.5f, 1, t, 0, 1, 1, 1, nullptr, 0, 0, 0, 0, 0, 0);
    // The argument 0.25 is the only nonzero one after the colour in this file's calls apart from
    // the rotation origins and DrawTilted.
    DrawTexturedQuad(16, 0, 0, 4, 4, 0, 0, 1, 1, t, 0, 1, 1, 1, nullptr, 0, 0, 0.25f, 0, 0, 0);
}

void DrawUploads() {
    // Three RGB pixels a row: nine bytes, a row width that is no multiple of four.
    Texture* rgb = CreateBlankTexture(3, 3, 0, 0, true, false, false, false, true);
    if (rgb) {
        // Rows are 9 bytes long, so each row starts 9 bytes after the last with no padding.
        const uint8_t pixels[27] = {255, 0, 0,   0, 255, 0,   0, 0, 255,  255, 255, 0, 0, 255, 255, 255, 0, 255,
                                    128, 0, 0,   0, 128, 0,   0, 0, 128};
        UpdateTexture(0, 0, rgb, 3, 3, pixels, 0);
        DrawSprite(rgb, "main", 2, 2, 0, 0, 1, 1, 1, nullptr, 0, 0, 0, 0);
    }
    Texture* alpha = CreateBlankTexture(4, 2, 0, 0, true, false, false, false, true);
    if (alpha) {
        // One coverage byte per pixel, tinted orange when drawn.
        const uint8_t coverage[8] = {255, 128, 0, 255, 0, 64, 255, 255};
        UpdateTexture(0, 0, alpha, 4, 2, coverage, 2);
        const float tint[3] = {1, 0.5f, 0};
        DrawSprite(alpha, "main", 10, 2, 0, 0, 1, 1, 1, tint, 0, 0, 0, 0);
    }
}

void DrawTilted() {
    // These two calls are the only ones in this file whose last or second-to-last argument is
    // nonzero, and the second one also has the only nonzero third argument.
    DrawTexturedQuad(64, 48, 0, 60, 40, 0, 0, 0, 0, nullptr, 0, 1, 1, 1, kRed, 30, 20, 0, 0, 0, 40);
    DrawTexturedQuad(30, 30, 20, 20, 20, 0, 0, 0, 0, nullptr, 0, 1, 1, 1, kGreen, 10, 10, 0, 0, 30, 0);
}
