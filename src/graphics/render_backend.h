#pragma once
// The renderer's back end: one interface, two implementations (the software device and
// OpenGL), chosen once when the renderer starts, and a third with no device for programs
// without a window. The front end, textures, render targets and text ask it for what
// differs by name; none of them asks which one runs. A back end is its class (in
// render_backend_<name>.cpp, its instance declared below), its DeviceTexture and the
// device code under them: the software device's is 3 units (render_backend_d3d,
// render_d3d, d3d_texture), OpenGL's 5 (render_backend_gl, render_gl, gl_texture,
// gl_draw_queue, fbo_render_buffer), and the one with no device is its class alone.
//   Facts                            what per-vertex and per-glyph code reads once per call
//   Init, Close, Present             the device's or context's life
//   BeginScene, EndScene, Clear      the frame bracket
//   SetProjectionMatrix, SetBlend*, SetColorMask, SetAlphaTest, SetDepthTest, SetCullMode
//   CreateTexture, CreateBlankTexture, MaxTextureSide     device textures (their own
//                                    operations are the back end's DeviceTexture's)
//   BindNoTexture, DrawIndexed       one batch's texture, when it has none, and draw
//   EndRenderToTexture, ReadBackBuffer
#include <cstdint>
#include <memory>

#include "graphics/device_texture.h"
#include "graphics/render.h"

struct SDL_Window;
class Surface;
struct Texture;
struct RenderVertex;

// Fixed for a back end's life.
struct BackendFacts {
    // Pixel centres sample half a texel off texel centres: drawn texture coordinates move
    // by half a texel (and sprite-sheet rows laid out for that rely on it).
    bool halfTexelOffset = false;
    // Colours reach the device as bytes R, G, B, A: a 0xAARRGGBB word has red and blue swapped.
    bool redBlueSwapped = false;
    // Render targets are stored bottom row first: their projection is flipped.
    bool targetsBottomUp = false;
    // Textures may be kept compressed (the DXT key then counts compressed sizes).
    bool compressesTextures = false;
};

class RenderBackend {
public:
    explicit RenderBackend(const BackendFacts& facts) : facts_(facts) {}
    virtual ~RenderBackend() = default;
    RenderBackend(const RenderBackend&) = delete;
    RenderBackend& operator=(const RenderBackend&) = delete;

    const BackendFacts& Facts() const { return facts_; }
    // "Direct3D", "OpenGL" or "null device", as the log names it.
    virtual const char* Name() const = 0;

    virtual bool Init(SDL_Window* window) = 0;
    // The client vertex array goes with the back end.
    virtual void Close() = 0;
    virtual bool Present() = 0;
    virtual bool BeginScene() = 0;
    virtual void EndScene() = 0;
    virtual bool Clear() = 0;

    virtual void SetProjectionMatrix(const float matrix[16]) = 0;
    virtual void SetBlendState(const BlendState& blend) = 0;
    // Only the factors that changed reach the device where it keeps them apart.
    virtual void SetBlendFactors(const BlendState& blend, bool srcChanged, bool dstChanged) = 0;
    virtual void SetColorMask(bool red, bool green, bool blue, bool alpha) = 0;
    virtual void SetAlphaTest(int func, int reference) = 0;
    virtual void SetDepthTest(bool on) = 0;
    virtual void SetCullMode(int mode) = 0;

    // The device texture of an image (dither: error diffusion when it is kept at 16 bits);
    // null when the device refuses it.
    virtual std::unique_ptr<DeviceTexture> CreateTexture(const Surface& image, bool dither) = 0;
    // The device texture of a blank texture from its flags (alpha, dynamic, full colour,
    // render target), at least width x height; null when the device refuses it.
    virtual std::unique_ptr<DeviceTexture> CreateBlankTexture(const Texture& flags, int width, int height) = 0;
    // 0 while there is no device.
    virtual int MaxTextureSide() const = 0;
    // The next draws sample no texture (a device texture binds itself).
    virtual void BindNoTexture(int mode, bool oneToOne) = 0;
    virtual void DrawIndexed(const RenderVertex* vertices, int vertexCount, const uint16_t* indices,
                             int indexCount) = 0;

    // Back to the back buffer after DeviceTexture::BeginRenderTo.
    virtual void EndRenderToTexture() = 0;
    // The window rectangle of the back buffer (clipped to it), rows bottom-up, bytes B, G,
    // R, A; false when nothing could be read.
    virtual bool ReadBackBuffer(int left, int top, int right, int bottom, Surface& capture) = 0;

private:
    BackendFacts facts_;
};

// The software Direct3D 9-style device and OpenGL (one instance each, for the process).
RenderBackend& Direct3DBackend();
RenderBackend& OpenGLBackend();
// No device and no window: textures are made and sized, nothing is drawn. Chosen by the
// program (the renderer's start chooses one of the two above), then started with Init.
RenderBackend& NullBackend();

// The back end that runs: Direct3D until the renderer starts on another.
RenderBackend& Backend();
void UseBackend(RenderBackend& backend);

// Red and blue of a 0xAARRGGBB word change places.
inline uint32_t SwapRedBlue(uint32_t argb) {
    return (argb & 0xFF00FF00u) | (argb >> 16 & 0xFFu) | (argb & 0xFFu) << 16;
}

// A 0xAARRGGBB colour in the order the back end reads it.
inline uint32_t DeviceColor(uint32_t argb, const BackendFacts& facts) {
    return facts.redBlueSwapped ? SwapRedBlue(argb) : argb;
}
