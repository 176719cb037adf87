// The software Direct3D 9-style device behind the renderer's back-end interface.
#include "graphics/render_backend.h"
#include "graphics/render_d3d.h"
#include "graphics/sprite_batch.h"
#include "graphics/texture.h"

namespace {

void SetState(D3DRENDERSTATETYPE state, DWORD value) {
    if (IDirect3DDevice9* device = D3D_Device()) device->SetRenderState(state, value);
}

// The texture takes the size the device gave it.
void TakeDeviceSize(Texture& t) {
    D3DSURFACE_DESC desc{};
    if (t.deviceTexture && SUCCEEDED(t.deviceTexture->GetLevelDesc(0, &desc))) {
        t.width = static_cast<int>(desc.Width);
        t.height = static_cast<int>(desc.Height);
    }
}

class Direct3D final : public RenderBackend {
public:
    Direct3D() : RenderBackend({.halfTexelOffset = true, .compressesTextures = true}) {}

    const char* Name() const override { return "Direct3D"; }
    bool Init(SDL_Window* window) override { return D3D_Init(window); }
    void Close() override { D3D_Close(); }
    bool Present() override { return D3D_Present(); }

    bool BeginScene() override {
        IDirect3DDevice9* device = D3D_Device();
        return device && SUCCEEDED(device->TestCooperativeLevel()) && SUCCEEDED(device->BeginScene());
    }

    void EndScene() override {
        if (IDirect3DDevice9* device = D3D_Device()) device->EndScene();
    }

    bool Clear() override {
        IDirect3DDevice9* device = D3D_Device();
        if (!device) return false;
        const DWORD flags = D3DCLEAR_TARGET | (g_renderer.zbuffer ? D3DCLEAR_ZBUFFER : 0);
        return SUCCEEDED(device->Clear(0, nullptr, flags, 0, g_renderer.clearDepth, 0));
    }

    void SetProjectionMatrix(const float matrix[16]) override { D3D_SetProjectionMatrix(matrix); }

    void SetBlendState(const BlendState& b) override {
        SetState(D3DRS_SRCBLEND, static_cast<DWORD>(b.src));
        SetState(D3DRS_DESTBLEND, static_cast<DWORD>(b.dst));
        SetState(D3DRS_ALPHABLENDENABLE, b.enabled);
        SetState(D3DRS_BLENDOP, static_cast<DWORD>(b.equation));
    }

    void SetBlendFactors(const BlendState& b, bool srcChanged, bool dstChanged) override {
        if (srcChanged) SetState(D3DRS_SRCBLEND, static_cast<DWORD>(b.src));
        if (dstChanged) SetState(D3DRS_DESTBLEND, static_cast<DWORD>(b.dst));
    }

    void SetColorMask(bool red, bool green, bool blue, bool alpha) override {
        SetState(D3DRS_COLORWRITEENABLE, (red ? 1u : 0u) | (green ? 2u : 0u) | (blue ? 4u : 0u) | (alpha ? 8u : 0u));
    }

    void SetAlphaTest(int func, int reference) override {
        if (func == kCompareAlways) {
            SetState(D3DRS_ALPHATESTENABLE, false);
            return;
        }
        SetState(D3DRS_ALPHATESTENABLE, true);
        SetState(D3DRS_ALPHAFUNC, static_cast<DWORD>(func + 1));
        SetState(D3DRS_ALPHAREF, static_cast<DWORD>(reference));
    }

    void SetDepthTest(bool on) override {
        SetState(D3DRS_ZENABLE, on);
        SetState(D3DRS_ZWRITEENABLE, on);
        SetState(D3DRS_ZFUNC, on ? D3DCMP_LESSEQUAL : D3DCMP_ALWAYS);
    }

    void SetCullMode(int mode) override {
        const DWORD cull = mode == kCullBack ? D3DCULL_CCW : mode == kCullFront ? D3DCULL_CW : D3DCULL_NONE;
        SetState(D3DRS_CULLMODE, cull);
    }

    bool CreateTexture(Texture& t, const Surface& image) override {
        t.deviceTexture = D3D_CreateTextureFromSurface(image, t.loadOptions.dither);
        if (!t.deviceTexture) return false;
        TakeDeviceSize(t);
        return true;
    }

    bool CreateBlankTexture(Texture& t, int width, int height) override {
        t.deviceTexture = D3D_CreateBlankTexture(width, height, t.hasAlpha, t.dynamic, t.fullColour, t.isRenderTarget);
        if (!t.deviceTexture) return false;
        static uint32_t generations = 0;
        t.deviceGeneration = ++generations;
        TakeDeviceSize(t);
        return true;
    }

    bool CreateRenderTarget(Texture& t) override {
        const D3DFORMAT depth = !t.hasDepth ? D3DFMT_UNKNOWN : g_renderer.depth24 ? D3DFMT_D24X8 : D3DFMT_D16;
        t.renderTarget = D3D_CreateRenderTarget(t.deviceTexture, depth);
        return t.renderTarget != nullptr;
    }

    int MaxTextureSide() const override { return D3D_MaxTextureSide(); }

    void UnbindTexture() override {
        if (IDirect3DDevice9* device = D3D_Device()) device->SetTexture(0, nullptr);
    }

    TexelSize BindTexture(const Texture* texture, int mode, bool) override {
        IDirect3DTexture9* deviceTexture = texture ? texture->deviceTexture : nullptr;
        TexelSize texel;
        D3DSURFACE_DESC desc{};
        if (deviceTexture && SUCCEEDED(deviceTexture->GetLevelDesc(0, &desc)) && desc.Width > 0 && desc.Height > 0)
            texel = {0.5f / static_cast<float>(desc.Width), 0.5f / static_cast<float>(desc.Height)};
        D3D_BindTexture(deviceTexture, mode);
        return texel;
    }

    void DrawIndexed(const RenderVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount) override {
        IDirect3DDevice9* device = D3D_Device();
        if (!device) return;
        device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(vertexCount),
                                       static_cast<UINT>(indexCount / 3), indices, D3DFMT_INDEX16, vertices,
                                       sizeof(RenderVertex));
    }

    bool BeginRenderToTexture(Texture* texture, uint32_t clearColourARGB) override {
        return D3D_BeginRenderToTexture(texture->deviceTexture, texture->renderTarget, texture->hasDepth,
                                        clearColourARGB);
    }
    void EndRenderToTexture() override { D3D_EndRenderToTexture(); }

    bool ReadBackBuffer(int left, int top, int right, int bottom, Surface& capture) override {
        return D3D_ReadBackBuffer(left, top, right, bottom, capture);
    }
};

}  // namespace

RenderBackend& Direct3DBackend() {
    static Direct3D backend;
    return backend;
}
