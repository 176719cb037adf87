// OpenGL behind the renderer's back-end interface.
#include "graphics/render_backend.h"
#include "graphics/render_gl.h"
#include "graphics/sprite_batch.h"
#include "graphics/surface.h"
#include "graphics/texture.h"

namespace {

class OpenGL final : public RenderBackend {
public:
    OpenGL()
        : RenderBackend({.redBlueSwapped = true, .targetsBottomUp = true}) {}

    const char* Name() const override { return "OpenGL"; }
    bool Init(SDL_Window* window) override { return GL_Init(window); }

    void Close() override {
        GL_Close();
        FreeVertexBuffer();
    }

    bool Present() override { return GL_Present(); }
    bool BeginScene() override { return true; }
    void EndScene() override {}

    bool Clear() override {
        GL_Clear();
        return true;
    }

    void SetProjectionMatrix(const float matrix[16]) override { GL_SetProjectionMatrix(matrix); }
    void SetBlendState(const BlendState& b) override { GL_SetBlendState(b.src, b.dst, b.enabled, b.equation); }
    void SetBlendFactors(const BlendState& b, bool, bool) override { SetBlendState(b); }
    void SetColorMask(bool red, bool green, bool blue, bool alpha) override { GL_SetColorMask(red, green, blue, alpha); }
    void SetAlphaTest(int func, int reference) override { GL_SetAlphaTest(func, reference); }
    void SetDepthTest(bool on) override { GL_SetDepthTest(on); }
    void SetCullMode(int mode) override { GL_SetCullMode(mode); }

    bool CreateTexture(Texture& t, const Surface& image) override {
        t.glTexture = GL_CreateTextureFromSurface(image, t.loadOptions.dither);
        return t.glTexture != 0;
    }

    // Power-of-two sides always; a target's framebuffer is made at that size.
    bool CreateBlankTexture(Texture& t, int width, int height) override {
        NextPowerOfTwo(width, height);
        t.glTexture = GL_CreateBlankTexture(width, height, t.hasAlpha, t.isRenderTarget, t.fullColour);
        if (!t.glTexture) return false;
        t.width = width;
        t.height = height;
        return true;
    }

    bool CreateRenderTarget(Texture& t) override {
        t.glRenderTarget = GL_CreateRenderTarget(t.width, t.height, t.hasDepth, t.glTexture);
        return t.glRenderTarget != nullptr;
    }

    int MaxTextureSide() const override { return GL_MaxTextureSide(); }
    void UnbindTexture() override { GL_BindTexture(0, kAddressClamp); }

    TexelSize BindTexture(const Texture* texture, int mode, bool oneToOne) override {
        GL_BindTexture(texture ? texture->glTexture : 0, mode, oneToOne);
        return {};
    }

    void DrawIndexed(const RenderVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount) override {
        GL_DrawIndexed(vertices, vertexCount, indices, indexCount);
    }

    bool BeginRenderToTexture(Texture* texture, uint32_t clearColourARGB) override {
        return texture->glRenderTarget &&
               GL_BeginRenderToTexture(*texture->glRenderTarget, texture->hasDepth, clearColourARGB);
    }
    void EndRenderToTexture() override { GL_EndRenderToTexture(); }

    bool ReadBackBuffer(int left, int top, int right, int bottom, Surface& capture) override {
        return GL_ReadBackBuffer(left, top, right, bottom, capture);
    }
};

}  // namespace

RenderBackend& OpenGLBackend() {
    static OpenGL backend;
    return backend;
}
