// The software Direct3D 9-style device behind the renderer's back-end interface.
#include "graphics/d3d_texture.h"
#include "graphics/render_backend.h"
#include "graphics/render_d3d.h"
#include "graphics/sprite_batch.h"
#include "graphics/texture.h"

namespace {

// The renderer's blend codes reach the device unchanged.
constexpr bool SameCode(int renderer, DWORD device) { return static_cast<DWORD>(renderer) == device; }
// Each renderer factor code must equal the Direct3D blend constant, because SetBlendState and
// SetBlendFactors hand the codes to the device with a plain cast; if either enum is renumbered,
// the build stops here instead of drawing with the wrong factor.
static_assert(SameCode(kBlendFactorZero, D3DBLEND_ZERO) && SameCode(kBlendFactorOne, D3DBLEND_ONE) &&
              SameCode(kBlendFactorSrcColor, D3DBLEND_SRCCOLOR) && SameCode(kBlendFactorInvSrcColor, D3DBLEND_INVSRCCOLOR) &&
              SameCode(kBlendFactorSrcAlpha, D3DBLEND_SRCALPHA) && SameCode(kBlendFactorInvSrcAlpha, D3DBLEND_INVSRCALPHA) &&
              SameCode(kBlendFactorDestAlpha, D3DBLEND_DESTALPHA) && SameCode(kBlendFactorInvDestAlpha, D3DBLEND_INVDESTALPHA) &&
              SameCode(kBlendFactorDestColor, D3DBLEND_DESTCOLOR) && SameCode(kBlendFactorInvDestColor, D3DBLEND_INVDESTCOLOR));
// The same check for blend equations, which SetBlendState passes through the same cast.
static_assert(SameCode(kBlendOpAdd, D3DBLENDOP_ADD) && SameCode(kBlendOpSubtract, D3DBLENDOP_SUBTRACT) &&
              SameCode(kBlendOpRevSubtract, D3DBLENDOP_REVSUBTRACT) && SameCode(kBlendOpMin, D3DBLENDOP_MIN) &&
              SameCode(kBlendOpMax, D3DBLENDOP_MAX));

// With no device every state write is dropped, so the setters below do nothing before D3D_Init or
// after D3D_Close.
void SetState(D3DRENDERSTATETYPE state, DWORD value) {
    if (IDirect3DDevice9* device = D3D_Device()) device->SetRenderState(state, value);
}

// A refused creation arrives as a null pointer and stays null, which the header's contract for
// CreateTexture and CreateBlankTexture requires.
std::unique_ptr<DeviceTexture> Own(IDirect3DTexture9* texture) {
    if (!texture) return nullptr;
    return std::make_unique<D3DTexture>(ComPtr<IDirect3DTexture9>(texture));
}

class Direct3D final : public RenderBackend {
public:
    // Pixel centres sit half a texel off here, and textures may be kept compressed. Colours are
    // not swapped because the device reads 0xAARRGGBB words as they are, and render targets are
    // stored top row first.
    Direct3D() : RenderBackend({.halfTexelOffset = true, .compressesTextures = true}) {}

    const char* Name() const override { return "Direct3D"; }
    bool Init(SDL_Window* window) override { return D3D_Init(window); }
    void Close() override { D3D_Close(); }
    bool Present() override { return D3D_Present(); }

    // TestCooperativeLevel fails while the device is lost or waits for a reset, so no scene is
    // begun and the front end gets false.
    bool BeginScene() override {
        IDirect3DDevice9* device = D3D_Device();
        return device && SUCCEEDED(device->TestCooperativeLevel()) && SUCCEEDED(device->BeginScene());
    }

    void EndScene() override {
        if (IDirect3DDevice9* device = D3D_Device()) device->EndScene();
    }

    // Colour is cleared to 0. The depth buffer is cleared to clearDepth only when the z-buffer was
    // configured, because without one the device has no depth surface.
    bool Clear() override {
        IDirect3DDevice9* device = D3D_Device();
        if (!device) return false;
        const DWORD flags = D3DCLEAR_TARGET | (g_renderer.zbuffer ? D3DCLEAR_ZBUFFER : 0);
        return SUCCEEDED(device->Clear(0, nullptr, flags, 0, g_renderer.clearDepth, 0));
    }

    void SetProjectionMatrix(const float matrix[16]) override { D3D_SetProjectionMatrix(matrix); }

    // Writes all four states even when they are unchanged. The enabled flag reaches the device as
    // 0 or 1.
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
        // The bits are the device's write-enable flags: red 1, green 2, blue 4, alpha 8. For
        // example, red and alpha only gives 9.
        SetState(D3DRS_COLORWRITEENABLE, (red ? 1u : 0u) | (green ? 2u : 0u) | (blue ? 4u : 0u) | (alpha ? 8u : 0u));
    }

    void SetAlphaTest(int func, int reference) override {
        // Always-pass is done by switching the test off rather than by setting the function.
        if (func == kCompareAlways) {
            SetState(D3DRS_ALPHATESTENABLE, false);
            return;
        }
        SetState(D3DRS_ALPHATESTENABLE, true);
        // The renderer's compare codes run one below the device's D3DCMPFUNC values:
        // kCompareAlways (7) corresponds to D3DCMP_ALWAYS (8).
        SetState(D3DRS_ALPHAFUNC, static_cast<DWORD>(func + 1));
        SetState(D3DRS_ALPHAREF, static_cast<DWORD>(reference));
    }

    // When on, depth is both tested and written, and LESSEQUAL lets a pixel at equal depth
    // through. When off, the function is set to ALWAYS as well.
    void SetDepthTest(bool on) override {
        SetState(D3DRS_ZENABLE, on);
        SetState(D3DRS_ZWRITEENABLE, on);
        SetState(D3DRS_ZFUNC, on ? D3DCMP_LESSEQUAL : D3DCMP_ALWAYS);
    }

    void SetCullMode(int mode) override {
        // Back maps to counter-clockwise and front to clockwise. kCullNone and any unknown code
        // both turn culling off.
        const DWORD cull = mode == kCullBack ? D3DCULL_CCW : mode == kCullFront ? D3DCULL_CW : D3DCULL_NONE;
        SetState(D3DRS_CULLMODE, cull);
    }

    std::unique_ptr<DeviceTexture> CreateTexture(const Surface& image, bool dither) override {
        return Own(D3D_CreateTextureFromSurface(image, dither));
    }

    std::unique_ptr<DeviceTexture> CreateBlankTexture(const Texture& t, int width, int height) override {
        // The texture's flags map one by one onto the device call.
        return Own(D3D_CreateBlankTexture(width, height, t.hasAlpha, t.dynamic, t.fullColour, t.isRenderTarget));
    }

    int MaxTextureSide() const override { return D3D_MaxTextureSide(); }
    // The device takes no one-to-one flag. The mode becomes the sampler's address mode.
    void BindNoTexture(int mode, bool) override { D3D_BindTexture(nullptr, mode); }

    void DrawIndexed(const RenderVertex* vertices, int vertexCount, const uint16_t* indices, int indexCount) override {
        IDirect3DDevice9* device = D3D_Device();
        if (!device) return;
        // Draws straight from the caller's arrays. indexCount / 3 gives the triangle count, so one
        // or two leftover indices are not drawn. The vertex stride is sizeof(RenderVertex).
        device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(vertexCount),
                                       static_cast<UINT>(indexCount / 3), indices, D3DFMT_INDEX16, vertices,
                                       sizeof(RenderVertex));
    }

    void EndRenderToTexture() override { D3D_EndRenderToTexture(); }

    bool ReadBackBuffer(int left, int top, int right, int bottom, Surface& capture) override {
        return D3D_ReadBackBuffer(left, top, right, bottom, capture);
    }
};

}  // namespace

// Built on its first call and kept for the process. render_backend.cpp makes that first call while
// setting its default pointer.
RenderBackend& Direct3DBackend() {
    static Direct3D backend;
    return backend;
}
