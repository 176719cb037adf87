// The renderer as the readers' textures and the effects' drawing see it, with no device
// behind it: OpenGL is the back end, every texture is taken (under a fixed side limit) and
// every draw is dropped. Whatever reads a file then runs its whole game path.
#include "graphics/render.h"
#include "graphics/render_backend.h"
#include "graphics/render_d3d.h"
#include "graphics/render_gl.h"
#include "graphics/render_target.h"
#include "graphics/sprite_batch.h"
#include "graphics/surface.h"
#include "graphics/texture.h"
#include "platform/linux/message_box.h"

namespace {

constexpr int kMaxTextureSide = 4096;

uint32_t NextTextureName() {
    static uint32_t names = 0;
    return ++names;
}

// OpenGL's facts; every texture gets a name, no target a framebuffer, and nothing is drawn.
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

RendererState g_renderer;

RenderBackend& Backend() {
    static StandInBackend backend;
    return backend;
}

void GL_UpdateTexture(const void*, uint32_t, int, int, int, int, int, int, int) {}
void GL_DeleteRenderTarget(std::unique_ptr<FBORenderBuffer>) {}
void GL_DeleteTexture(uint32_t) {}
void GL_LogPendingError(const char*, const char*, int) {}
// Never reached: the stand-in makes no Direct3D textures; it only has to link.
void D3D_UpdateTexture(int, int, IDirect3DTexture9*, int, int, const void*, int) {}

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
