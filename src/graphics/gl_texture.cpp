/*
 * Adapts the engine's device texture to OpenGL by handing the texture's name and size to the GL_
 * helpers. The render target made by AttachRenderTarget is kept in target_, where BeginRenderTo
 * finds it and the destructor deletes it.
 */
#include "graphics/gl_texture.h"

#include "graphics/fbo_render_buffer.h"
#include "graphics/render_gl.h"

GLTexture::GLTexture(uint32_t name, int width, int height) : DeviceTexture(name, width, height) {}

GLTexture::~GLTexture() {
    // The framebuffer goes before the texture it draws into.
    GL_DeleteRenderTarget(std::move(target_));
    GL_DeleteTexture(Name());
}

void GLTexture::Update(int x, int y, int width, int height, const void* pixels, int kind) {
    GL_LogPendingError("UpdateTexture start", __FILE__, __LINE__);
    GL_UpdateTexture(pixels, Name(), Width(), Height(), x, y, width, height, kind);
}

bool GLTexture::AttachRenderTarget(bool depth) {
    target_ = GL_CreateRenderTarget(Width(), Height(), depth, Name());
    return target_ != nullptr;
}

bool GLTexture::BeginRenderTo(uint32_t clearColourARGB, bool clearDepth) {
    // Without a successful AttachRenderTarget this returns false and calls nothing.
    return target_ && GL_BeginRenderToTexture(*target_, clearDepth, clearColourARGB);
}

TexelSize GLTexture::Bind(int mode, bool oneToOne) const {
    GL_BindTexture(Name(), mode, oneToOne);
    return {};
}
