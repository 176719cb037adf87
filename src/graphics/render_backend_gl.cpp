// OpenGL behind the renderer's back-end interface.
#include "graphics/gl_texture.h"
#include "graphics/render_backend.h"
#include "graphics/render_gl.h"
#include "graphics/sprite_batch.h"
#include "graphics/surface.h"
#include "graphics/texture.h"

namespace {

// A texture name of 0 means the context refused the texture. The size recorded is the one the
// caller passes.
std::unique_ptr<DeviceTexture> Own(uint32_t name, int width, int height) {
    if (!name) return nullptr;
    return std::make_unique<GLTexture>(name, width, height);
}

class OpenGL final : public RenderBackend {
public:
    // The colour bytes reach GL as R, G, B, A, so 0xAARRGGBB words need red and blue swapped.
    // Framebuffer textures are bottom row first. There is no half-texel offset and no compression.
    OpenGL()
        : RenderBackend({.redBlueSwapped = true, .targetsBottomUp = true}) {}

    const char* Name() const override { return "OpenGL"; }
    bool Init(SDL_Window* window) override { return GL_Init(window); }

    // The context goes first and the client vertex array after it. On Direct3D, D3D_Close frees
    // that array itself.
    void Close() override {
        GL_Close();
        FreeVertexBuffer();
    }

    bool Present() override { return GL_Present(); }
    // GL has no scene bracket, so beginning always succeeds and ending does nothing.
    bool BeginScene() override { return true; }
    void EndScene() override {}

    // GL_Clear reports nothing, so clearing always counts as done.
    bool Clear() override {
        GL_Clear();
        return true;
    }

    void SetProjectionMatrix(const float matrix[16]) override { GL_SetProjectionMatrix(matrix); }
    void SetBlendState(const BlendState& b) override { GL_SetBlendState(b.src, b.dst, b.enabled, b.equation); }
    // GL takes the whole blend state in one call, so which factor changed does not matter here.
    void SetBlendFactors(const BlendState& b, bool, bool) override { SetBlendState(b); }
    void SetColorMask(bool red, bool green, bool blue, bool alpha) override { GL_SetColorMask(red, green, blue, alpha); }
    void SetAlphaTest(int func, int reference) override { GL_SetAlphaTest(func, reference); }
    void SetDepthTest(bool on) override { GL_SetDepthTest(on); }
    void SetCullMode(int mode) override { GL_SetCullMode(mode); }

    std::unique_ptr<DeviceTexture> CreateTexture(const Surface& image, bool dither) override {
        // The texture records the image's own size.
        return Own(GL_CreateTextureFromSurface(image, dither), image.width, image.height);
    }

    // Power-of-two sides always; a target's framebuffer is made at that size.
    std::unique_ptr<DeviceTexture> CreateBlankTexture(const Texture& t, int width, int height) override {
        // Width and height are rounded to powers of two in place. For example, a 300x200 request
        // becomes a 512x256 texture, and that size is what gets recorded.
        NextPowerOfTwo(width, height);
        // The argument order here is alpha, render target, full colour, and the dynamic flag is
        // not passed.
        return Own(GL_CreateBlankTexture(width, height, t.hasAlpha, t.isRenderTarget, t.fullColour), width, height);
    }

    int MaxTextureSide() const override { return GL_MaxTextureSide(); }
    // Texture name 0 binds none, and the one-to-one flag goes on to GL.
    void BindNoTexture(int mode, bool oneToOne) override { GL_BindTexture(0, mode, oneToOne); }

    void DrawIndexed(const RenderVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount) override {
        // Counts and arrays go through as given.
        GL_DrawIndexed(vertices, vertexCount, indices, indexCount);
    }

    void EndRenderToTexture() override { GL_EndRenderToTexture(); }

    bool ReadBackBuffer(int left, int top, int right, int bottom, Surface& capture) override {
        return GL_ReadBackBuffer(left, top, right, bottom, capture);
    }
};

}  // namespace

// One instance for the process, made on first use.
RenderBackend& OpenGLBackend() {
    static OpenGL backend;
    return backend;
}
