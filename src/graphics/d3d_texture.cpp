/*
 * Wraps a Direct3D texture and its optional render-to-surface object as this back end's
 * DeviceTexture; each method passes the wrapped objects to the D3D_ helpers, and the handle the
 * batch compares is the texture's pointer.
 */
#include "graphics/d3d_texture.h"

#include "graphics/render.h"
#include "graphics/render_d3d.h"
#include "graphics/texture.h"

namespace {

D3DSURFACE_DESC LevelZero(IDirect3DTexture9* texture) {
    D3DSURFACE_DESC desc{};
    // A null texture or a failed query gives a zero size, which Bind answers with a zero texel
    // size.
    if (texture && FAILED(texture->GetLevelDesc(0, &desc))) desc = D3DSURFACE_DESC{};
    return desc;
}

template <class T>
ComPtr<T> Shared(T* object) {
    // The reference taken here is the one the record gives up when released; the caller keeps its
    // own.
    if (object) object->AddRef();
    return ComPtr<T>(object);
}

}  // namespace

D3DTexture::D3DTexture(ComPtr<IDirect3DTexture9> texture, ComPtr<ID3DXRenderToSurface> target)
    : DeviceTexture(reinterpret_cast<uintptr_t>(texture.Get()), static_cast<int>(LevelZero(texture.Get()).Width),
                    static_cast<int>(LevelZero(texture.Get()).Height)),
      target_(std::move(target)),
      texture_(std::move(texture)) {}

void D3DTexture::Update(int x, int y, int width, int height, const void* pixels, int kind) {
    D3D_UpdateTexture(x, y, texture_.Get(), width, height, pixels, kind);
}

bool D3DTexture::AttachRenderTarget(bool depth) {
    const D3DFORMAT depthFormat = !depth ? D3DFMT_UNKNOWN : g_renderer.depth24 ? D3DFMT_D24X8 : D3DFMT_D16;
    // Any target attached before is replaced.
    target_ = ComPtr<ID3DXRenderToSurface>(D3D_CreateRenderTarget(texture_.Get(), depthFormat));
    return static_cast<bool>(target_);
}

bool D3DTexture::BeginRenderTo(uint32_t clearColourARGB, bool clearDepth) {
    return D3D_BeginRenderToTexture(texture_.Get(), target_.Get(), clearDepth, clearColourARGB);
}

TexelSize D3DTexture::Bind(int mode, bool) const {
    D3D_BindTexture(texture_.Get(), mode);
    if (Width() <= 0 || Height() <= 0) return {};
    // Half a texel on each axis: a 256 by 128 texture gives 0.001953125 and 0.00390625.
    return {0.5f / static_cast<float>(Width()), 0.5f / static_cast<float>(Height())};
}

std::unique_ptr<DeviceTexture> D3D_ShareTexture(IDirect3DTexture9* texture, ID3DXRenderToSurface* target) {
    return std::make_unique<D3DTexture>(Shared(texture), Shared(target));
}

IDirect3DTexture9* D3D_TextureOf(const Texture* texture) {
    // dynamic_cast gives null for a device texture of another back end.
    const auto* own = texture ? dynamic_cast<const D3DTexture*>(texture->device.get()) : nullptr;
    return own ? own->Get() : nullptr;
}
