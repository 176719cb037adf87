// The renderer as the readers' textures and the effects' drawing see it, with no device
// behind it: OpenGL is the back end, every texture is taken (under a fixed side limit) and
// every draw is dropped. Whatever reads a file then runs its whole game path.
#include "graphics/render.h"
#include "graphics/render_backend.h"
#include "graphics/render_target.h"
#include "graphics/sprite_batch.h"
#include "graphics/surface.h"
#include "graphics/texture.h"
#include "platform/linux/message_box.h"

namespace {

constexpr int kMaxTextureSide = 4096;

// A texture of no device: it takes every upload and binds, and refuses to be a target.
class NullTexture final : public DeviceTexture {
public:
    NullTexture(int width, int height) : DeviceTexture(NextHandle(), width, height) {}
    void Update(int, int, int, int, const void*, int) override {}
    bool AttachRenderTarget(bool) override { return false; }
    bool HasRenderTarget() const override { return false; }
    bool BeginRenderTo(uint32_t, bool) override { return false; }
    TexelSize Bind(int, bool) const override { return {}; }

private:
    static uintptr_t NextHandle() {
        static uintptr_t handles = 0;
        return ++handles;
    }
};

// OpenGL's facts; every texture is taken, no target is, and nothing is drawn.
class StandInBackend final : public RenderBackend {
public:
    StandInBackend() : RenderBackend({.redBlueSwapped = true, .targetsBottomUp = true}) {}
    const char* Name() const override { return "OpenGL"; }
    bool Init(SDL_Window*) override { return true; }
    void Close() override {}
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

RendererState g_renderer;

RenderBackend& Backend() {
    static StandInBackend backend;
    return backend;
}

const Texture* ActiveRenderTarget() { return nullptr; }
void BindTexture(Texture*, int) {}
void FlushBatch(int) {}
void DrawTexturedQuad(float, float, float, float, float, float, float, float, float, Texture*, float, float, float,
                      float, const float*, float, float, float, float, float, float) {}
void SetBlendMode(int) {}
void RestoreBlendState(const BlendState&) {}

MessageBoxAnswer ShowMessageBox(const std::string&, const std::string&, MessageBoxKind, SDL_Window*) {
    return MessageBoxAnswer::Ok;
}
