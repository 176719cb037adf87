// The renderer as the readers' textures and the effects' drawing see it, with no device
// behind it: OpenGL is the back end, every texture is taken (under a fixed side limit) and
// every draw is dropped. Whatever reads a file then runs its whole game path.
#include "graphics/render.h"
#include "graphics/render_d3d.h"
#include "graphics/render_gl.h"
#include "graphics/render_target.h"
#include "graphics/sprite_batch.h"
#include "platform/linux/message_box.h"

namespace {

constexpr int kMaxTextureSide = 4096;

RendererState OpenGLRenderer() {
    RendererState renderer;
    renderer.opengl = true;
    return renderer;
}

uint32_t NextTextureName() {
    static uint32_t names = 0;
    return ++names;
}

}  // namespace

RendererState g_renderer = OpenGLRenderer();

uint32_t GL_CreateBlankTexture(int, int, bool, bool, bool) { return NextTextureName(); }
uint32_t GL_CreateTextureFromSurface(const Surface&) { return NextTextureName(); }
int GL_MaxTextureSide() { return kMaxTextureSide; }
void GL_UpdateTexture(const void*, const Texture&, int, int, int, int, int) {}
void GL_DeleteTexture(uint32_t) {}
std::unique_ptr<FBORenderBuffer> GL_CreateRenderTarget(int, int, bool, uint32_t) { return nullptr; }
void GL_BindTexture(uint32_t, int, bool) {}
void GL_LogPendingError(const char*, const char*, int) {}

// Never reached with OpenGL as the back end; they only have to link.
IDirect3DDevice9* D3D_Device() { return nullptr; }
IDirect3DTexture9* D3D_CreateBlankTexture(int, int, bool, bool, bool, bool) { return nullptr; }
IDirect3DTexture9* D3D_CreateTextureFromSurface(const Surface&) { return nullptr; }
int D3D_MaxTextureSide() { return 0; }
ID3DXRenderToSurface* D3D_CreateRenderTarget(IDirect3DTexture9*, D3DFORMAT) { return nullptr; }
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
