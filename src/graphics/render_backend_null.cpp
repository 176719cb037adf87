// A back end with no device behind it, for programs that run the engine's loading and
// drawing paths without a window (the fuzz programs): textures get the sizes OpenGL would
// give them and a name of their own, every state is taken and nothing is drawn.
#include <cstdint>

#include "graphics/render_backend.h"
#include "graphics/sprite_batch.h"
#include "graphics/surface.h"
#include "graphics/texture.h"

namespace {

// A modest device's limit: larger images are refused, as such a device refuses them.
constexpr int kMaxTextureSide = 4096;

// Never 0, which means "no texture" to the batch. The names are OpenGL texture names no
// context ever made: with no context the OpenGL release and upload calls take no action.
uint32_t NextTextureName() {
    static uint32_t last = 0;
    last = last == UINT32_MAX ? 1 : last + 1;
    return last;
}

class Null final : public RenderBackend {
public:
    // OpenGL's facts, as its textures are named as OpenGL's are.
    Null() : RenderBackend({.redBlueSwapped = true, .targetsBottomUp = true}) {}

    const char* Name() const override { return "null device"; }
    // The client vertex array is real: the front end converts every vertex it draws.
    bool Init(SDL_Window*) override { return CreateVertexBuffer(); }
    void Close() override { FreeVertexBuffer(); }
    bool Present() override { return true; }
    bool BeginScene() override { return true; }
    void EndScene() override {}
    bool Clear() override { return true; }

    void SetProjectionMatrix(const float[16]) override {}
    void SetBlendState(const BlendState&) override {}
    void SetBlendFactors(const BlendState&, bool, bool) override {}
    void SetColorMask(bool, bool, bool, bool) override {}
    void SetAlphaTest(int, int) override {}
    void SetDepthTest(bool) override {}
    void SetCullMode(int) override {}

    // The texture keeps the image's size, as on OpenGL.
    bool CreateTexture(Texture& t, const Surface&) override {
        t.glTexture = NextTextureName();
        return true;
    }

    bool CreateBlankTexture(Texture& t, int width, int height) override {
        NextPowerOfTwo(width, height);
        t.glTexture = NextTextureName();
        t.width = width;
        t.height = height;
        return true;
    }

    // There is nothing to draw into.
    bool CreateRenderTarget(Texture&) override { return false; }
    int MaxTextureSide() const override { return kMaxTextureSide; }
    void UnbindTexture() override {}
    TexelSize BindTexture(const Texture*, int, bool) override { return {}; }
    void DrawIndexed(const RenderVertex*, int, const uint16_t*, int) override {}

    bool BeginRenderToTexture(Texture*, uint32_t) override { return false; }
    void EndRenderToTexture() override {}
    bool ReadBackBuffer(int, int, int, int, Surface&) override { return false; }
};

}  // namespace

RenderBackend& NullBackend() {
    static Null backend;
    return backend;
}
