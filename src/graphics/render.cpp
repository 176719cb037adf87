/*
 * Keeps the renderer's global state and turns settings into calls on the chosen back end.
 * InitRenderGlobals resets it, ApplyRenderConfig copies the configuration, and InitRenderer picks
 * and starts the back end; each frame then runs BeginScene, EndScene and PresentFrame.
 * SetBlendFunc, SetBlendMode, RestoreBlendState, SetAlphaTest, SetDepthTest and SetCullMode first
 * flush all batch slots, so queued draws keep the state they were queued under.
 */
#include "graphics/render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <strings.h>

#include "core/config.h"
#include "core/input.h"
#include "core/log.h"
#include "core/profile.h"
#include "core/string_utils.h"
#include "graphics/render_backend.h"
#include "graphics/sprite_batch.h"
#include "platform/linux/window.h"

RendererState g_renderer;

namespace {

// Set only by MarkRenderDeviceLost; cleared by ClearRenderDeviceLost and InitRenderGlobals.
bool g_deviceLostFlag = false;

// Position in the table (plus `base`) of the word, matched without regard to case.
template <std::size_t N>
int WordCode(const char* word, const std::array<const char*, N>& words, int base, int missing) {
    // A null word gives missing; otherwise the first match wins, so "SRCALPHA" with base 1 gives 4
    // + 1 = 5.
    if (!word) return missing;
    for (std::size_t i = 0; i < N; ++i)
        if (SameWord(word, words[i])) return static_cast<int>(i) + base;
    return missing;
}

constexpr std::array<const char*, 10> kBlendFactorWords = {
    "ZERO", "ONE", "SRCCOLOR", "INVSRCCOLOR", "SRCALPHA", "INVSRCALPHA",
    "DESTALPHA", "INVDESTALPHA", "DESTCOLOR", "INVDESTCOLOR"};
constexpr std::array<const char*, 8> kCompareWords = {
    "NEVER", "LESS", "EQUAL", "LESSEQUAL", "GREATER", "NOTEQUAL", "GREATEREQUAL", "ALWAYS"};
constexpr std::array<const char*, 3> kCullWords = {"NONE", "BACK", "FRONT"};

// Any mode not listed, kBlendNone included, gives ONE and ZERO, with the boolean field false only
// for kBlendNone.
BlendState BlendStateFor(int mode) {
    switch (mode) {
        case kBlendAlpha: return {kBlendFactorSrcAlpha, kBlendFactorInvSrcAlpha, true, kBlendOpAdd};
        case kBlendAdd: return {kBlendFactorSrcAlpha, kBlendFactorOne, true, kBlendOpAdd};
        case kBlendSum: return {kBlendFactorOne, kBlendFactorOne, true, kBlendOpAdd};
        case kBlendMax: return {kBlendFactorOne, kBlendFactorOne, true, kBlendOpMax};
        default: return {kBlendFactorOne, kBlendFactorZero, mode != kBlendNone, kBlendOpAdd};
    }
}

bool IsBlendFactor(int code) { return code >= kBlendFactorZero && code <= kBlendFactorInvDestColor; }

void ApplyBlendState() {
    Backend().SetBlendState(g_renderer.blend);
}

}  // namespace

// Direct3D stays selected until InitRenderer chooses from the configuration.
void InitRenderGlobals() {
    g_renderer = RendererState{};
    UseBackend(Direct3DBackend());
    g_deviceLostFlag = false;
}

// UpdateViewportScale, called from InitRenderer, reads the virtual size copied here.
void ApplyRenderConfig() {
    g_renderer.virtualWidth = g_config.width;
    g_renderer.virtualHeight = g_config.height;
    g_renderer.configWindowWidth = g_config.window_width;
    g_renderer.configWindowHeight = g_config.window_height;
    SetFullScreen(g_config.full_screen);
    g_renderer.bit16 = g_config.bit16;
    g_renderer.tex16bit = g_config.tex_16bit;
    g_renderer.texForceDxt = g_config.tex_force_dxt;
    g_renderer.texForcePowerOf2 = g_config.tex_force_power_of_2;
    g_renderer.zbuffer = g_config.zbuffer;
    g_renderer.vsync = g_config.vsync;
}

void InitRenderer(SDL_Window* window) {
    ProfileStart("renderer_init");
    LogPrintf("InitRenderer - width=%d height=%d fullScreen=%s", g_renderer.windowWidth,
              g_renderer.windowHeight, IsFullScreen() ? "true" : "false");
    // A new device or context starts from the fixed states.
    g_renderer.blend = BlendState{};
    // The one place the back end is chosen.
    UseBackend(g_config.opengl ? OpenGLBackend() : Direct3DBackend());
    RenderBackend& backend = Backend();
    LogPrintf("Init Renderer - %s", backend.Name());
    if (!backend.Init(window)) VELK_ERROR("Cannot initialize %s", backend.Name());
    UpdateViewportScale();
    g_renderer.statistics = DrawStatistics{};
    ProfileStop("renderer_init");
}

void CloseRenderer() {
    Backend().Close();
}

// Without aspect correction the window is the work area at scale 1; with it, the virtual size is
// scaled by the smaller window ratio and centred. A 1920 x 1080 window over 800 x 600 gives sx =
// 2.4, sy = 1.8, s = 1.8, offsets (1920 - 1440) / 2 = 240 and 0.
void UpdateViewportScale() {
    RendererState& r = g_renderer;
    if (!r.aspectCorrection) {
        r.scaleX = r.scaleY = 1.0f;
        r.offsetX = r.offsetY = 0.0f;
        r.workWidth = r.windowWidth;
        r.workHeight = r.windowHeight;
    } else {
        // Scripts set the virtual size: an empty one would divide by zero.
        r.virtualWidth = std::max(r.virtualWidth, 1);
        r.virtualHeight = std::max(r.virtualHeight, 1);
        r.workWidth = r.virtualWidth;
        r.workHeight = r.virtualHeight;
        const float sx = static_cast<float>(r.windowWidth) / static_cast<float>(r.virtualWidth);
        const float sy = static_cast<float>(r.windowHeight) / static_cast<float>(r.virtualHeight);
        const float s = sy < sx ? sy : sx;
        r.scaleX = r.scaleY = s;
        // Integer division: an odd leftover loses its half pixel.
        r.offsetX = static_cast<float>((r.windowWidth - static_cast<int>(static_cast<float>(r.virtualWidth) * s)) / 2);
        r.offsetY =
            static_cast<float>((r.windowHeight - static_cast<int>(static_cast<float>(r.virtualHeight) * s)) / 2);
    }
    // Window input is turned into virtual coordinates with the same mapping.
    SetInputViewport({r.scaleX, r.scaleY, r.offsetX, r.offsetY, static_cast<float>(r.workWidth),
                      static_cast<float>(r.workHeight)});
}

// Left-handed off-centre perspective for row vectors: out[11] = 1 puts view z into w, and out[10]
// with out[14] map z = zn to depth 0 and z = zf to depth 1.
void MatrixPerspectiveOffCenter(float out[16], float left, float right, float bottom, float top, float zn, float zf) {
    std::memset(out, 0, 16 * sizeof(float));
    out[0] = 2.0f * zn / (right - left);
    out[5] = 2.0f * zn / (top - bottom);
    out[8] = (left + right) / (left - right);
    out[9] = (top + bottom) / (bottom - top);
    out[10] = zf / (zf - zn);
    out[11] = 1.0f;
    out[14] = zn * zf / (zn - zf);
}

void SetProjection(bool forRenderTarget, int width, int height) {
    RendererState& r = g_renderer;
    r.viewWidth = static_cast<float>(width);
    r.viewHeight = static_cast<float>(height);
    r.viewOffsetX = -r.viewWidth / 2.0f;
    r.viewOffsetY = -r.viewHeight / 2.0f;
    // k scales the half-sides from the camera distance to the near plane, so at cameraDistance the
    // view spans width x height units: nearPlane 1, cameraDistance 400, width 800 give hx = 1.
    const float k = r.nearPlane / r.cameraDistance;
    const float hx = k * r.viewWidth / 2.0f;
    const float hy = k * r.viewHeight / 2.0f;
    // y grows downward on screen; only OpenGL render targets are stored the other way up.
    const bool flipped = forRenderTarget && Backend().Facts().targetsBottomUp;
    float matrix[16];
    // Flipping swaps bottom and top.
    MatrixPerspectiveOffCenter(matrix, -hx, hx, flipped ? -hy : hy, flipped ? hy : -hy, r.nearPlane, r.farPlane);
    Backend().SetProjectionMatrix(matrix);
}

void SetDefaultProjection() {
    SetProjection(false, g_renderer.windowWidth, g_renderer.windowHeight);
}

bool BeginScene() {
    if (g_renderer.sceneBegun) return true;
    SetDefaultProjection();
    SelectCurrentBatchSlot(0);
    // sceneBegun stays false when the back end refuses, so the next call tries again.
    if (!Backend().BeginScene()) return false;
    g_renderer.sceneBegun = true;
    return true;
}

bool ClearScreen() {
    return Backend().Clear();
}

void EndScene() {
    // Queued draws are flushed even when no scene was begun.
    FlushBatch(kAllBatchSlots);
    if (!g_renderer.sceneBegun) return;
    g_renderer.sceneBegun = false;
    Backend().EndScene();
}

bool PresentFrame() {
    return Backend().Present();
}

bool RenderDeviceLost() {
    return g_deviceLostFlag;
}

void ClearRenderDeviceLost() {
    g_deviceLostFlag = false;
}

void MarkRenderDeviceLost() {
    g_deviceLostFlag = true;
}

// Unlike SetBlendMode, this does not flush the batches.
void SetDefaultBlendState() {
    g_renderer.blend = BlendStateFor(kBlendAlpha);
    ApplyBlendState();
}

void ResetFrameStatistics() {
    DrawStatistics& s = g_renderer.statistics;
    s.trianglesDrawn = s.pixelsDrawn = s.drawCalls = s.imagesDrawn = s.imagesSkipped = 0;
}

void SetBlendFunc(int src, int dst) {
    // A code outside the factor range leaves that side as it was; the back end is told which sides
    // changed.
    FlushBatch(kAllBatchSlots);
    BlendState& b = g_renderer.blend;
    if (IsBlendFactor(src)) b.src = src;
    if (IsBlendFactor(dst)) b.dst = dst;
    Backend().SetBlendFactors(b, IsBlendFactor(src), IsBlendFactor(dst));
}

void SetBlendMode(int mode) {
    FlushBatch(kAllBatchSlots);
    g_renderer.blend = BlendStateFor(mode);
    ApplyBlendState();
}

void RestoreBlendState(const BlendState& state) {
    FlushBatch(kAllBatchSlots);
    g_renderer.blend = state;
    ApplyBlendState();
}

void SetColorMask(bool red, bool green, bool blue, bool alpha) {
    Backend().SetColorMask(red, green, blue, alpha);
}

void SetAlphaTest(int func, int reference) {
    FlushBatch(kAllBatchSlots);
    Backend().SetAlphaTest(func, reference);
}

void SetDepthTest(bool on) {
    FlushBatch(kAllBatchSlots);
    // Without a z buffer the request is ignored, after the flush all the same.
    if (!g_renderer.zbuffer) return;
    Backend().SetDepthTest(on);
}

void SetCullMode(int mode) {
    FlushBatch(kAllBatchSlots);
    Backend().SetCullMode(mode);
}

int ParseBlendModeWord(const char* word, int fallback) {
    if (!word) return fallback;
    // Only three letters are compared for "add", so "additive" or "ADD" give kBlendAdd; unmatched
    // words return fallback.
    if (strncasecmp(word, "add", 3) == 0) return kBlendAdd;
    if (SameWord(word, "none")) return kBlendNone;
    if (SameWord(word, "sum")) return kBlendSum;
    if (SameWord(word, "max")) return kBlendMax;
    return fallback;
}

int ParseBlendFactor(const char* word) {
    return WordCode(word, kBlendFactorWords, 1, kBlendFactorUnchanged);
}

int ParseCompareFunc(const char* word) {
    return WordCode(word, kCompareWords, 0, kCompareAlways);
}

// Cull codes start at 1 like blend factors, compare functions at 0: "BACK" gives 2, an unknown or
// null word kCullNone.
int ParseCullMode(const char* word) {
    return WordCode(word, kCullWords, 1, kCullNone);
}
