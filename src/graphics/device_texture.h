#pragma once
// A texture's objects on the device: its pixels and, for a render target, what drawing
// into it goes through. Made by the back end that runs (each back end derives its own),
// owned by the texture record and released with it, so the front end never sees a back
// end's types.
//   Handle, Width, Height     fixed at creation
//   Update                    a pixel rectangle uploaded
//   AttachRenderTarget, HasRenderTarget, BeginRenderTo     drawing into it
//   Bind                      the texture the next draws sample
#include <cstdint>

// The texel of the bound texture in texture coordinates, where the back end draws with a
// half-texel offset; zero otherwise.
struct TexelSize {
    float u = 0.0f, v = 0.0f;
};

class DeviceTexture {
public:
    virtual ~DeviceTexture() = default;
    DeviceTexture(const DeviceTexture&) = delete;
    DeviceTexture& operator=(const DeviceTexture&) = delete;

    // What the batch tells device textures apart by (compared on every quad, so not a
    // virtual call): never 0, and the same for records over one device texture.
    uintptr_t Handle() const { return handle_; }
    // The size the device gave it.
    int Width() const { return width_; }
    int Height() const { return height_; }

    // kind: a TextureUploadKind. A rectangle that does not fit is refused with a warning.
    virtual void Update(int x, int y, int width, int height, const void* pixels, int kind) = 0;
    // Lets drawing go into it, with a depth buffer of its size when asked; false when the
    // device refuses.
    virtual bool AttachRenderTarget(bool depth) = 0;
    virtual bool HasRenderTarget() const = 0;
    // Draws go into it, cleared to the colour (and its depth buffer too when asked), until
    // the back end's EndRenderToTexture; false when it cannot be drawn into.
    virtual bool BeginRenderTo(uint32_t clearColourARGB, bool clearDepth) = 0;
    // mode: a TextureAddressMode. oneToOne: each texel lands on one pixel, centre on centre.
    virtual TexelSize Bind(int mode, bool oneToOne) const = 0;

protected:
    DeviceTexture(uintptr_t handle, int width, int height) : handle_(handle), width_(width), height_(height) {}

private:
    uintptr_t handle_;
    int width_, height_;
};
