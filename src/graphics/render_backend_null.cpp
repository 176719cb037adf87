// A back end with no device behind it, for programs that run the engine's loading and
// drawing paths without a window (the fuzz programs): textures get the sizes OpenGL would
// give them and a handle of their own, every state is taken and nothing is drawn.
#include <cstdint>

#include "graphics/render_backend.h"
#include "graphics/sprite_batch.h"
#include "graphics/surface.h"
#include "graphics/texture.h"

namespace {

// A modest device's limit: larger images are refused, as such a device refuses them.
constexpr int kMaxTextureSide = 4096;

// Pixels that are never kept: every upload is taken, nothing can be drawn into it, and
// binding it changes nothing.
class NullTexture final : public DeviceTexture {
public:
    NullTexture(int width, int height) : DeviceTexture(NextHandle(), width, height) {}

    void Update(int, int, int, int, const void*, int) override {}
    bool AttachRenderTarget(bool) override { return false; }
    bool HasRenderTarget() const override { return false; }
    bool BeginRenderTo(uint32_t, bool) override { return false; }
    TexelSize Bind(int, bool) const override { return {}; }

private:
    // Never 0, which means "no texture" to the batch.
    static uintptr_t NextHandle() {
        static uintptr_t last = 0;
        last = last == UINTPTR_MAX ? 1 : last + 1;
        return last;
    }
};

class Null final : public RenderBackend {
public:
    // OpenGL's facts, as its textures are sized as OpenGL's are.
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
    std::unique_ptr<DeviceTexture> CreateTexture(const Surface& image, bool) override {
        return std::make_unique<NullTexture>(image.width, image.height);
    }

    std::unique_ptr<DeviceTexture> CreateBlankTexture(const Texture&, int width, int height) override {
        NextPowerOfTwo(width, height);
        return std::make_unique<NullTexture>(width, height);
    }

    int MaxTextureSide() const override { return kMaxTextureSide; }
    void BindNoTexture(int, bool) override {}
    void DrawIndexed(const RenderVertex*, int, const uint16_t*, int) override {}

    void EndRenderToTexture() override {}
    bool ReadBackBuffer(int, int, int, int, Surface&) override { return false; }
};

}  // namespace

RenderBackend& NullBackend() {
    static Null backend;
    return backend;
}
