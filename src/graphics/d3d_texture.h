#pragma once
// A device texture of the Direct3D back end: a texture of the device and, for a render
// target, its render-to-surface object; both released with it.
#include <memory>

#include "graphics/device_texture.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3dx9.h"

struct Texture;

class D3DTexture final : public DeviceTexture {
public:
    explicit D3DTexture(ComPtr<IDirect3DTexture9> texture, ComPtr<ID3DXRenderToSurface> target = {});

    IDirect3DTexture9* Get() const { return texture_.Get(); }

    void Update(int x, int y, int width, int height, const void* pixels, int kind) override;
    bool AttachRenderTarget(bool depth) override;
    bool HasRenderTarget() const override { return static_cast<bool>(target_); }
    bool BeginRenderTo(uint32_t clearColourARGB, bool clearDepth) override;
    TexelSize Bind(int mode, bool oneToOne) const override;

private:
    // Released after the texture, as the device had them made.
    ComPtr<ID3DXRenderToSurface> target_;
    ComPtr<IDirect3DTexture9> texture_;
};

// Test seams. A device texture over objects made elsewhere (a recording device's, or
// one shared by two records): it takes a reference on each.
std::unique_ptr<DeviceTexture> D3D_ShareTexture(IDirect3DTexture9* texture, ID3DXRenderToSurface* target = nullptr);
// The Direct3D texture of a texture made by this back end, for reading its texels; null
// for any other.
IDirect3DTexture9* D3D_TextureOf(const Texture* texture);
