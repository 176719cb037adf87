#pragma once
// A device texture of the OpenGL back end: a texture name and, for a render target, the
// framebuffer object that draws into it; both deleted with it.
#include <cstdint>
#include <memory>

#include "graphics/device_texture.h"

class FBORenderBuffer;

class GLTexture final : public DeviceTexture {
public:
    // name: a texture of the context, width x height, now owned.
    GLTexture(uint32_t name, int width, int height);
    ~GLTexture() override;

    void Update(int x, int y, int width, int height, const void* pixels, int kind) override;
    bool AttachRenderTarget(bool depth) override;
    bool HasRenderTarget() const override { return target_ != nullptr; }
    bool BeginRenderTo(uint32_t clearColourARGB, bool clearDepth) override;
    TexelSize Bind(int mode, bool oneToOne) const override;

private:
    uint32_t Name() const { return static_cast<uint32_t>(Handle()); }

    std::unique_ptr<FBORenderBuffer> target_;
};
