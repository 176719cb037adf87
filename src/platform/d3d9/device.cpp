/*
 * Implements a Direct3D 9 device in software. Draw calls check their input, transform vertices
 * through pipeline_ and record triangles, quads and clipped polygons into raster_, which hands
 * growing batches to the raster thread pool while recording goes on. Render and sampler states
 * live in flat arrays, and any change sets stateDirty_ so the next draw adds a fresh DrawState
 * built from them. Flush runs the recording to completion before clears, target, depth or viewport
 * changes, Reset and Present. batch_ stamps the surfaces and texture each draw touches.
 */
#include "platform/d3d9/device.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>

#include "platform/d3d9/event_query.h"
#include "platform/d3d9/pixel_format.h"
#include "platform/d3d9/raster_pool.h"
#include "platform/d3d9/thread_pool.h"

namespace {

// The only vertex layout drawn: position, diffuse colour and one texture coordinate pair;
// DrawIndexedPrimitiveUP refuses any other FVF.
constexpr DWORD kVertexFormat = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// Recorded triangles are handed to the worker threads while recording goes on. The first
// batch after a flush is small, so the workers start soon instead of waiting while the
// caller alone records; the batches double from there, as each submission waits for the
// one before.
constexpr size_t kFirstSubmitTriangles = 512, kMostSubmitTriangles = 8192;

D3DMATRIX Identity() {
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1;
    return m;
}

// The formats CreateSwapChain accepts for a back buffer, each of which SdlFormat maps for
// presenting.
bool IsBackBufferFormat(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_R5G6B5;
}

// Null when the interface is not one of this renderer's surfaces, and for a null surface.
SurfaceImpl* AsSurface(IDirect3DSurface9* surface) { return dynamic_cast<SurfaceImpl*>(surface); }

// Adds a reference before handing the object out; a null object, such as an unbound depth buffer,
// gives D3DERR_INVALIDCALL and leaves *out untouched.
template <class T>
HRESULT HandOut(T* object, T** out) {
    if (!out || !object) return D3DERR_INVALIDCALL;
    object->AddRef();
    *out = object;
    return D3D_OK;
}

// Gives an empty or inverted rectangle when the two do not overlap; ClearRect skips those.
RECT Intersect(const RECT& a, const RECT& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Whether triangle p and the one after it are a, b, c and a, c, d: a quad.
bool PairsWithNext(const uint8_t* indexBytes, UINT p, UINT primitiveCount) {
    // The last triangle has no partner.
    if (p + 1 >= primitiveCount) return false;
    uint16_t corner[6];
    // Reads both triangles' six 16-bit indices; memcpy allows unaligned index data. E.g. 0, 1, 2
    // then 0, 2, 3 pairs, while 0, 1, 2 then 1, 2, 3 does not.
    std::memcpy(corner, indexBytes + size_t{p} * 6, 12);
    return corner[3] == corner[0] && corner[4] == corner[2];
}

// X8R8G8B8 as a format with an unused byte too: window surfaces usually are one, and then
// presenting copies rows instead of converting pixels.
Uint32 SdlFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_R5G6B5: return SDL_PIXELFORMAT_RGB565;
        case D3DFMT_X8R8G8B8: return SDL_PIXELFORMAT_RGB888;
        default: return SDL_PIXELFORMAT_ARGB8888;
    }
}

// Calls rows(top, bottom) for bands of rows that cover [top, bottom), on the rasteriser's
// threads: whole targets are cleared in parallel.
template <class Rows>
void InRowBands(LONG top, LONG bottom, const Rows& rows) {
    // E.g. rows 0 to 100 make four bands: 0 to 32, 32 to 64, 64 to 96 and 96 to 100.
    constexpr LONG kRowsPerBand = 32;
    struct Job {
        LONG top, bottom;
        const Rows& rows;
    } const job{top, bottom, rows};
    // One reference captured: the job function needs no allocation.
    RasterPool().Run(static_cast<int>((bottom - top + kRowsPerBand - 1) / kRowsPerBand), [&job](int band) {
        const LONG first = job.top + band * kRowsPerBand;
        job.rows(first, std::min(first + kRowsPerBand, job.bottom));
    });
}

}  // namespace

// Sets the first members from the listed values; every other member is zero.
D3DCAPS9 SoftwareDeviceCaps() {
    return {D3DDEVTYPE_HAL, D3DADAPTER_DEFAULT, D3DDEVCAPS_HWTRANSFORMANDLIGHT, kMaxSurfaceSide, kMaxSurfaceSide};
}

// The window from the parameters wins over the focus window. When the swap chain fails, the device
// is released and nothing is handed out.
HRESULT DeviceImpl::Create(D3DPRESENT_PARAMETERS* params, HWND focusWindow, IDirect3DDevice9** out) {
    if (!params || !out) return D3DERR_INVALIDCALL;
    DeviceImpl* device;
    try {
        device = new DeviceImpl();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    const HRESULT hr = device->CreateSwapChain(params, params->hDeviceWindow ? params->hDeviceWindow : focusWindow);
    if (FAILED(hr)) {
        device->Release();
        return hr;
    }
    // Needs the back buffer and automatic depth buffer from the swap chain, which it binds.
    device->ResetStates();
    *out = device;
    return D3D_OK;
}

// Executes what is recorded or in flight before the surfaces it draws into are released.
DeviceImpl::~DeviceImpl() {
    Flush();
    texture_.Set(nullptr);
    target_.Set(nullptr);
    depth_.Set(nullptr);
    backBuffer_.Reset();
    autoDepth_.Reset();
}

// Fills in what the caller left open (the format when windowed, the size from the window, one back
// buffer) and writes it back into params. Both surfaces are made before any member changes, so a
// failure leaves the old swap chain in place.
HRESULT DeviceImpl::CreateSwapChain(D3DPRESENT_PARAMETERS* params, HWND window) {
    if (params->BackBufferFormat == D3DFMT_UNKNOWN && params->Windowed) params->BackBufferFormat = D3DFMT_X8R8G8B8;
    if (!IsBackBufferFormat(params->BackBufferFormat)) return D3DERR_INVALIDCALL;
    if ((params->BackBufferWidth == 0 || params->BackBufferHeight == 0) && window) {
        int w = 0, h = 0;
        SDL_GetWindowSize(window, &w, &h);
        // A negative window size becomes 0.
        if (params->BackBufferWidth == 0) params->BackBufferWidth = static_cast<UINT>(std::max(w, 0));
        if (params->BackBufferHeight == 0) params->BackBufferHeight = static_cast<UINT>(std::max(h, 0));
    }
    if (params->BackBufferCount == 0) params->BackBufferCount = 1;
    // An automatic depth buffer must have a depth format.
    if (params->EnableAutoDepthStencil && !IsDepthFormat(params->AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;

    ComPtr<IDirect3DSurface9> back, depth;
    HRESULT hr = CreateStandaloneSurface(this, false, params->BackBufferWidth, params->BackBufferHeight,
                                         params->BackBufferFormat, D3DUSAGE_RENDERTARGET, back.ReleaseAndGetAddressOf());
    if (SUCCEEDED(hr) && params->EnableAutoDepthStencil)
        hr = CreateStandaloneSurface(this, false, params->BackBufferWidth, params->BackBufferHeight,
                                     params->AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL, depth.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    params_ = *params;
    if (!params_.hDeviceWindow) params_.hDeviceWindow = window;
    backBuffer_ = std::move(back);
    autoDepth_ = std::move(depth);
    return D3D_OK;
}

// Every render and sampler state starts at 0, then the listed ones get their defaults; depth
// testing starts on only when an automatic depth buffer exists.
void DeviceImpl::ResetStates() {
    std::fill(std::begin(renderStates_), std::end(renderStates_), 0);
    renderStates_[D3DRS_ZENABLE] = autoDepth_ ? D3DZB_TRUE : D3DZB_FALSE;
    renderStates_[D3DRS_ZWRITEENABLE] = TRUE;
    renderStates_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    renderStates_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    renderStates_[D3DRS_CULLMODE] = D3DCULL_CCW;
    renderStates_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    renderStates_[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    renderStates_[D3DRS_LIGHTING] = TRUE;
    renderStates_[D3DRS_COLORWRITEENABLE] = 0xF;
    renderStates_[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    std::fill(std::begin(samplerStates_), std::end(samplerStates_), 0);
    samplerStates_[D3DSAMP_ADDRESSU] = samplerStates_[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
    samplerStates_[D3DSAMP_MAGFILTER] = samplerStates_[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
    fvf_ = 0;
    inScene_ = false;
    texture_.Set(nullptr);
    // Binds the automatic depth buffer, or null without one, and the back buffer; binding the
    // target also sets the viewport to cover it.
    depth_.Set(AsSurface(autoDepth_.Get()));
    BindTarget(AsSurface(backBuffer_.Get()));
    projection_ = Identity();
    pipeline_.SetProjection(projection_);
    // stateDirty_ makes the next draw record a DrawState from these defaults.
    submitTriangles_ = kFirstSubmitTriangles;
    stateDirty_ = true;
}

// The target must not be null; the viewport becomes the whole target with depth 0 to 1.
void DeviceImpl::BindTarget(SurfaceImpl* target) {
    target_.Set(target);
    ApplyViewport({0, 0, target->Width(), target->Height(), 0.0f, 1.0f});
}

void DeviceImpl::ApplyViewport(const D3DVIEWPORT9& viewport) {
    viewport_ = viewport;
    pipeline_.SetViewport(viewport);
}

// Runs everything recorded or submitted on the pool, then calls RefreshTexels on the target.
// Either way a new batch starts: batch_ advances, the submission size falls back to its first
// value, and the next draw adds its state again.
void DeviceImpl::Flush() {
    if (!raster_.Empty() || raster_.InFlight()) {
        raster_.Execute(RasterPool());
        target_->RefreshTexels();
    }
    inFlightBatch_ = 0;
    submitTriangles_ = kFirstSubmitTriangles;
    ++batch_;
    stateDirty_ = true;
}

// The first check after a loss returns D3DERR_DEVICELOST and later ones D3DERR_DEVICENOTRESET,
// until Reset clears the flags.
HRESULT DeviceImpl::TestCooperativeLevel() {
    if (!IsLost()) return D3D_OK;
    lost_ = true;
    if (lossReported_) return D3DERR_DEVICENOTRESET;
    lossReported_ = true;
    return D3DERR_DEVICELOST;
}

HRESULT DeviceImpl::GetDeviceCaps(D3DCAPS9* caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = SoftwareDeviceCaps();
    return D3D_OK;
}

// Flushes and unbinds the texture before rebuilding. When CreateSwapChain fails, the old surfaces
// and states stay and the loss flags stay set.
HRESULT DeviceImpl::Reset(D3DPRESENT_PARAMETERS* params) {
    if (!params) return D3DERR_INVALIDCALL;
    Flush();
    texture_.Set(nullptr);
    const HRESULT hr = CreateSwapChain(params, params->hDeviceWindow ? params->hDeviceWindow : params_.hDeviceWindow);
    if (FAILED(hr)) return hr;
    ResetStates();
    // The loss flags are cleared only after the swap chain and states are rebuilt.
    lost_ = loseRequested_ = lossReported_ = false;
    return D3D_OK;
}

// The rectangles and dirty region are ignored. A lost device presents nothing and reports the
// loss.
HRESULT DeviceImpl::Present(const RECT*, const RECT*, HWND window, const void*) {
    if (IsLost()) {
        lost_ = true;
        return D3DERR_DEVICELOST;
    }
    Flush();
    CopyToWindow(window ? window : params_.hDeviceWindow);
    return D3D_OK;
}

// Copies the top-left area the back buffer and window surface share, converting formats through
// SDL. A surface that needs locking and fails to lock is skipped.
void DeviceImpl::CopyToWindow(HWND window) {
    if (!window) return;
    SDL_Surface* screen = SDL_GetWindowSurface(window);
    if (!screen) return;
    SurfaceImpl* back = AsSurface(backBuffer_.Get());
    // E.g. a 1280 by 720 back buffer on a 1024 by 768 window copies 1024 by 720.
    const int w = std::min(static_cast<int>(back->Width()), screen->w);
    const int h = std::min(static_cast<int>(back->Height()), screen->h);
    if (SDL_MUSTLOCK(screen) && SDL_LockSurface(screen) != 0) return;
    const Uint32 from = SdlFormat(back->Format());
    uint8_t* const to = static_cast<uint8_t*>(screen->pixels);
    // One thread: the copy is bound by memory, and handing its bands to the workers cost
    // twice the processor time and, under load, waits for descheduled workers.
    SDL_ConvertPixels(w, std::max(h, 0), from, back->Bits(), back->Pitch(), screen->format->format, to, screen->pitch);
    if (SDL_MUSTLOCK(screen)) SDL_UnlockSurface(screen);
    SDL_UpdateWindowSurface(window);
}

// Only swap chain 0, buffer 0 and mono exist.
HRESULT DeviceImpl::GetBackBuffer(UINT swapChain, UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface9** surface) {
    if (swapChain != 0 || index != 0 || type != D3DBACKBUFFER_TYPE_MONO) return D3DERR_INVALIDCALL;
    return HandOut(backBuffer_.Get(), surface);
}

HRESULT DeviceImpl::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** texture, void*) {
    return TextureImpl::Create(this, width, height, levels, usage, format, pool, texture);
}

// Multisampling, quality and discard are ignored.
HRESULT DeviceImpl::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE, DWORD,
                                              BOOL, IDirect3DSurface9** surface, void*) {
    if (!IsDepthFormat(format)) return D3DERR_INVALIDCALL;
    return CreateStandaloneSurface(this, true, width, height, format, D3DUSAGE_DEPTHSTENCIL, surface);
}

// Only event queries exist; any other type is D3DERR_NOTAVAILABLE.
HRESULT DeviceImpl::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query) {
    if (type != D3DQUERYTYPE_EVENT) return D3DERR_NOTAVAILABLE;
    return EventQuery::Create(this, query);
}

HRESULT DeviceImpl::SetRenderTarget(DWORD index, IDirect3DSurface9* surface) {
    SurfaceImpl* target = AsSurface(surface);
    // Only slot 0, and only this renderer's surfaces made with D3DUSAGE_RENDERTARGET; null is
    // refused.
    if (index != 0 || !target || !(target->Usage() & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
    // Flushing first finishes the draws into the old target, and rebinding resets the viewport to
    // the new one.
    Flush();
    BindTarget(target);
    return D3D_OK;
}

HRESULT DeviceImpl::GetRenderTarget(DWORD index, IDirect3DSurface9** surface) {
    if (index != 0) return D3DERR_INVALIDCALL;
    return HandOut<IDirect3DSurface9>(target_.Get(), surface);
}

HRESULT DeviceImpl::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    SurfaceImpl* depth = AsSurface(surface);
    // Null unbinds the depth buffer; anything else must be a depth-format surface of this
    // renderer.
    if (surface && (!depth || !IsDepthFormat(depth->Format()))) return D3DERR_INVALIDCALL;
    Flush();
    depth_.Set(depth);
    return D3D_OK;
}

HRESULT DeviceImpl::GetDepthStencilSurface(IDirect3DSurface9** surface) {
    return HandOut<IDirect3DSurface9>(depth_.Get(), surface);
}

HRESULT DeviceImpl::SetViewport(const D3DVIEWPORT9* viewport) {
    // Refuses an empty viewport, one that leaves the target (the sums are 64-bit so X plus Width
    // cannot wrap), or a depth range outside 0 to 1 or reversed; the negated comparisons also
    // refuse NaN.
    if (!viewport || viewport->Width == 0 || viewport->Height == 0 ||
        uint64_t{viewport->X} + viewport->Width > target_->Width() ||
        uint64_t{viewport->Y} + viewport->Height > target_->Height() || !(viewport->MinZ >= 0) ||
        !(viewport->MaxZ <= 1) || viewport->MinZ > viewport->MaxZ)
        return D3DERR_INVALIDCALL;
    // An identical viewport keeps the batch going. A different one flushes, because recorded
    // triangles were transformed and scissored with the old one.
    if (std::memcmp(viewport, &viewport_, sizeof viewport_) != 0) {
        Flush();
        ApplyViewport(*viewport);
    }
    return D3D_OK;
}

HRESULT DeviceImpl::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = viewport_;
    return D3D_OK;
}

// Scenes do not nest. Draws need an open scene, but Clear and Present do not check for one.
HRESULT DeviceImpl::BeginScene() {
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT DeviceImpl::EndScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

HRESULT DeviceImpl::Clear(DWORD count, const RECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD) {
    const bool clearsDepth = flags & D3DCLEAR_ZBUFFER;
    // Stencil is never cleared. A depth clear needs a bound depth buffer and a z from 0 to 1,
    // which also refuses NaN. At least the target or depth must be asked for.
    if ((count > 0 && !rects) || (flags & D3DCLEAR_STENCIL) || (clearsDepth && (!depth_ || !(z >= 0 && z <= 1))) ||
        !(flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER)))
        return D3DERR_INVALIDCALL;
    // A lost device reports success without clearing.
    if (IsLost()) return D3D_OK;
    // Flushing first makes earlier draws land before the clear covers them.
    Flush();
    const RECT view{static_cast<LONG>(viewport_.X), static_cast<LONG>(viewport_.Y),
                    static_cast<LONG>(viewport_.X + viewport_.Width), static_cast<LONG>(viewport_.Y + viewport_.Height)};
    // With no rectangles the whole viewport is cleared; given rectangles are first clipped to it.
    if (count == 0) {
        ClearRect(view, flags, color, z);
    } else {
        for (DWORD i = 0; i < count; ++i) ClearRect(Intersect(rects[i], view), flags, color, z);
    }
    return D3D_OK;
}

void DeviceImpl::ClearRect(const RECT& rect, DWORD flags, D3DCOLOR color, float z) {
    // Skips empty or inverted rectangles, such as one that lay outside the viewport.
    if (rect.left >= rect.right || rect.top >= rect.bottom) return;
    InRowBands(rect.top, rect.bottom,
               [&](LONG top, LONG bottom) { ClearRows({rect.left, top, rect.right, bottom}, flags, color, z); });
    // Only a target clear changes the pixels that RefreshTexels reads.
    if (flags & D3DCLEAR_TARGET) target_->RefreshTexels();
}

void DeviceImpl::ClearRows(const RECT& rect, DWORD flags, D3DCOLOR color, float z) {
    if (flags & D3DCLEAR_TARGET) {
        SurfaceImpl& target = *target_.Get();
        const int bpp = BytesPerPixel(target.Format());
        uint32_t stored = 0;  // the pixel's bytes, repeated
        StorePixel(reinterpret_cast<uint8_t*>(&stored), target.Format(), color);
        if (bpp == 2) stored |= stored << 16;
        for (LONG y = rect.top; y < rect.bottom; ++y) {
            uint8_t* row = target.Bits() + static_cast<size_t>(y) * target.Pitch();
            if (bpp == 4) {
                // The library's vectorised fill of 32-bit units: a scalar loop otherwise.
                static_assert(sizeof(wchar_t) == sizeof stored);
                std::wmemset(reinterpret_cast<wchar_t*>(row) + rect.left, static_cast<wchar_t>(stored),
                             static_cast<size_t>(rect.right - rect.left));
            } else {
                for (LONG x = rect.left; x < rect.right; ++x) std::memcpy(row + x * 2, &stored, 2);
            }
        }
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        SurfaceImpl& depth = *depth_.Get();
        // The depth buffer may be smaller than the target, so the rectangle is clipped to it. The
        // max in the fill keeps an empty clip from giving a reversed range. Rows are Width floats
        // apart.
        const RECT r = Intersect(rect, RECT{0, 0, static_cast<LONG>(depth.Width()), static_cast<LONG>(depth.Height())});
        for (LONG y = r.top; y < r.bottom; ++y) {
            float* row = depth.Depth() + static_cast<size_t>(y) * depth.Width();
            std::fill(row + r.left, row + std::max(r.left, r.right), z);
        }
    }
}

// Only the projection is kept. A new projection affects only later draws without flushing, since
// recorded vertices were already transformed.
HRESULT DeviceImpl::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    if (state != D3DTS_PROJECTION || !matrix) return D3DERR_INVALIDCALL;
    projection_ = *matrix;
    pipeline_.SetProjection(projection_);
    return D3D_OK;
}

HRESULT DeviceImpl::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    if (state != D3DTS_PROJECTION || !matrix) return D3DERR_INVALIDCALL;
    *matrix = projection_;
    return D3D_OK;
}

HRESULT DeviceImpl::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // Values past the array are refused. Only a changed value dirties the state, so repeated sets
    // make no new DrawState.
    if (state >= D3DRS_COUNT) return D3DERR_INVALIDCALL;
    if (renderStates_[state] != value) {
        renderStates_[state] = value;
        stateDirty_ = true;
    }
    return D3D_OK;
}

HRESULT DeviceImpl::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (state >= D3DRS_COUNT || !value) return D3DERR_INVALIDCALL;
    *value = renderStates_[state];
    return D3D_OK;
}

HRESULT DeviceImpl::SetTexture(DWORD stage, IDirect3DTexture9* texture) {
    // Only stage 0 and this renderer's textures; null unbinds. A change dirties the state without
    // flushing, since each recorded state holds its own sampler view.
    TextureImpl* impl = dynamic_cast<TextureImpl*>(texture);
    if (stage != 0 || (texture && !impl)) return D3DERR_INVALIDCALL;
    if (impl != texture_.Get()) {
        texture_.Set(impl);
        stateDirty_ = true;
    }
    return D3D_OK;
}

HRESULT DeviceImpl::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    // Stage 0 always modulates the texture (white without one) by the vertex colour.
    const bool isOp = type == D3DTSS_COLOROP || type == D3DTSS_ALPHAOP;
    if (stage != 0 || (isOp && value != D3DTOP_MODULATE)) return D3DERR_INVALIDCALL;
    return D3D_OK;
}

HRESULT DeviceImpl::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    // Address modes may only wrap or clamp, and filters none, point or linear. Other sampler types
    // are stored unchecked.
    if (sampler != 0 || type >= std::size(samplerStates_)) return D3DERR_INVALIDCALL;
    const bool address = type == D3DSAMP_ADDRESSU || type == D3DSAMP_ADDRESSV;
    const bool filter = type == D3DSAMP_MAGFILTER || type == D3DSAMP_MINFILTER || type == D3DSAMP_MIPFILTER;
    if (address && value != D3DTADDRESS_WRAP && value != D3DTADDRESS_CLAMP) return D3DERR_INVALIDCALL;
    if (filter && value > D3DTEXF_LINEAR) return D3DERR_INVALIDCALL;
    if (samplerStates_[type] != value) {
        samplerStates_[type] = value;
        stateDirty_ = true;
    }
    return D3D_OK;
}

HRESULT DeviceImpl::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    if (sampler != 0 || type >= std::size(samplerStates_) || !value) return D3DERR_INVALIDCALL;
    *value = samplerStates_[type];
    return D3D_OK;
}

// Stored unchecked; the draw refuses any FVF but kVertexFormat.
HRESULT DeviceImpl::SetFVF(DWORD fvf) {
    fvf_ = fvf;
    return D3D_OK;
}

// Snapshots the bound texture's first level with its sampler states, plus the alpha, blend, write
// mask and depth states, into the value raster_ keeps per state index.
DrawState DeviceImpl::BuildState() const {
    DrawState st;
    if (TextureImpl* texture = texture_.Get()) {
        const SurfaceImpl& level = texture->Level0();
        st.textured = true;
        st.sampler = {level.Texels(), level.TexelPitch(), static_cast<int>(level.Width()), static_cast<int>(level.Height()),
                      level.TexelAlpha(), static_cast<uint8_t>(samplerStates_[D3DSAMP_ADDRESSU]),
                      static_cast<uint8_t>(samplerStates_[D3DSAMP_ADDRESSV]),
                      static_cast<uint8_t>(samplerStates_[D3DSAMP_MINFILTER]),
                      static_cast<uint8_t>(samplerStates_[D3DSAMP_MAGFILTER])};
    }
    const auto rs = [this](D3DRENDERSTATETYPE s) { return renderStates_[s]; };
    st.alphaTest = rs(D3DRS_ALPHATESTENABLE) != 0;
    st.alphaFunc = static_cast<uint8_t>(rs(D3DRS_ALPHAFUNC));
    // Only the low byte of the reference counts: 0x1FF tests against 0xFF.
    st.alphaRef = static_cast<uint8_t>(rs(D3DRS_ALPHAREF) & 0xFF);
    st.blend = rs(D3DRS_ALPHABLENDENABLE) != 0;
    st.srcBlend = static_cast<uint8_t>(rs(D3DRS_SRCBLEND));
    st.dstBlend = static_cast<uint8_t>(rs(D3DRS_DESTBLEND));
    st.blendOp = static_cast<uint8_t>(rs(D3DRS_BLENDOP));
    st.writeMask = static_cast<uint8_t>(rs(D3DRS_COLORWRITEENABLE) & 0xF);
    // Depth testing needs both ZENABLE and a depth buffer that BuildTargetView accepts.
    st.depthTest = rs(D3DRS_ZENABLE) != D3DZB_FALSE && BuildTargetView().depth != nullptr;
    st.depthWrite = rs(D3DRS_ZWRITEENABLE) != 0;
    st.depthFunc = static_cast<uint8_t>(rs(D3DRS_ZFUNC));
    return st;
}

// The scissor is the viewport rectangle, and the depth pitch is the depth surface's width in
// floats.
RenderTargetView DeviceImpl::BuildTargetView() const {
    SurfaceImpl& target = *target_.Get();
    RenderTargetView view;
    view.bits = target.Bits();
    view.pitch = target.Pitch();
    view.format = target.Format();
    SurfaceImpl* depth = depth_.Get();
    // A depth buffer smaller than the target is not used.
    if (depth && depth->Width() >= target.Width() && depth->Height() >= target.Height()) {
        view.depth = depth->Depth();
        view.depthPitch = static_cast<int>(depth->Width());
    }
    view.scissor = {static_cast<LONG>(viewport_.X), static_cast<LONG>(viewport_.Y),
                    static_cast<LONG>(viewport_.X + viewport_.Width), static_cast<LONG>(viewport_.Y + viewport_.Height)};
    return view;
}

HRESULT DeviceImpl::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                           UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                           const void* vertices, UINT stride) {
    // Draws only 16-bit indexed triangle lists in the one vertex format, with a stride of
    // kVertexStride, inside a scene.
    if (type != D3DPT_TRIANGLELIST || indexFormat != D3DFMT_INDEX16 || stride != kVertexStride || !indices ||
        !vertices || fvf_ != kVertexFormat || numVertices == 0 || !inScene_)
        return D3DERR_INVALIDCALL;
    // 64-bit, so minIndex plus numVertices cannot wrap.
    const uint64_t end = uint64_t{minIndex} + numVertices;
    const uint8_t* indexBytes = static_cast<const uint8_t*>(indices);
    // Every index is checked before anything is recorded, so one bad index fails the whole call.
    // E.g. minIndex 4 and numVertices 4 accept indices 4 to 7, and an 8 refuses the call.
    for (size_t i = 0; i < size_t{primitiveCount} * 3; ++i) {
        uint16_t index;
        std::memcpy(&index, indexBytes + i * 2, 2);
        if (index < minIndex || index >= end) return D3DERR_INVALIDCALL;
    }
    // An empty draw, or any draw on a lost device, succeeds while doing nothing.
    if (primitiveCount == 0 || IsLost()) return D3D_OK;

    // An empty recording begins against the current target, depth buffer and viewport.
    if (raster_.Empty()) raster_.Begin(BuildTargetView(), static_cast<int>(target_->Height()));
    // The state is added only once something changed, and every triangle below carries its index.
    if (stateDirty_) {
        stateIndex_ = raster_.AddState(BuildState());
        stateDirty_ = false;
    }
    const TextureImpl* texture = texture_.Get();
    const float texWidth = texture ? static_cast<float>(texture->Level0().Width()) : 0.0f;
    const float texHeight = texture ? static_cast<float>(texture->Level0().Height()) : 0.0f;
    const bool black = renderStates_[D3DRS_LIGHTING] != 0;  // lit without lights: no colour
    // Scratch arrays sized to the used vertex range, indexed by index minus minIndex.
    clipVertices_.resize(numVertices);
    outcodes_.resize(numVertices);
    screenVertices_.resize(numVertices);
    // Only vertices from minIndex on are transformed, each once however many triangles share it.
    pipeline_.TransformAll(static_cast<const uint8_t*>(vertices) + size_t{minIndex} * kVertexStride, numVertices,
                           texWidth, texHeight, black, clipVertices_.data(), outcodes_.data(), screenVertices_.data());
    RecordTriangles(primitiveCount, static_cast<const uint16_t*>(indices), minIndex);
    // Stamps the bound surfaces with the batch these triangles belong to.
    target_->stamp = batch_;
    if (depth_) depth_->stamp = batch_;
    if (texture_) NoteTextureUse(static_cast<const uint8_t*>(vertices) + size_t{minIndex} * kVertexStride, numVertices);
    // E.g. after a flush, submissions come at 512 triangles, then 1024, 2048 and 4096, and at 8192
    // from then on. Each starts a new batch number, and the next draw adds its state again.
    if (raster_.TriangleCount() >= submitTriangles_) {
        raster_.Submit(RasterPool());
        submitTriangles_ = std::min(submitTriangles_ * 2, kMostSubmitTriangles);
        inFlightBatch_ = batch_++;
        stateDirty_ = true;
    }
    return D3D_OK;
}

// Stamps the texture's first level with the batch. Where the level tracks reads, it records the
// texel area the vertices' coordinates cover, wrapped or not per the address modes.
void DeviceImpl::NoteTextureUse(const uint8_t* vertices, UINT count) {
    SurfaceImpl& level = texture_->Level0();
    level.stamp = batch_;
    if (!level.TracksReads()) return;
    constexpr unsigned kUvOffset = 16;  // after x, y, z and the colour
    level.NoteRead(batch_, TexelBounds(vertices, count, kVertexStride, kUvOffset, static_cast<int>(level.Width()),
                                       static_cast<int>(level.Height()),
                                       samplerStates_[D3DSAMP_ADDRESSU] == D3DTADDRESS_WRAP,
                                       samplerStates_[D3DSAMP_ADDRESSV] == D3DTADDRESS_WRAP));
}

// Walks the triangles in index order. An unclipped quad may go in as one shape; triangles outside
// are dropped, unclipped ones go in directly, and the rest are clipped to a polygon and fanned.
void DeviceImpl::RecordTriangles(UINT primitiveCount, const uint16_t* indices, UINT minIndex) {
    const DWORD cull = renderStates_[D3DRS_CULLMODE];
    const uint8_t* indexBytes = reinterpret_cast<const uint8_t*>(indices);
    for (UINT p = 0; p < primitiveCount; ++p) {
        uint16_t corner[6];
        // Copies of fixed sizes: the compiler makes loads of them, not a library call.
        std::memcpy(corner, indexBytes + size_t{p} * 6, 6);
        // The next triangle's corners are read only when it exists; corner[5] is the quad's fourth
        // corner.
        if (p + 1 < primitiveCount) std::memcpy(corner + 3, indexBytes + size_t{p} * 6 + 6, 6);
        // Turns indices into offsets into the transformed arrays; the draw's index check keeps
        // them in range.
        const UINT i0 = corner[0] - minIndex, i1 = corner[1] - minIndex, i2 = corner[2] - minIndex;
        const Outcode o0 = outcodes_[i0], o1 = outcodes_[i1], o2 = outcodes_[i2];
        // a, b, c followed by a, c, d: a quad, drawn as one polygon when that is the same.
        if (PairsWithNext(indexBytes, p, primitiveCount)) {
            const UINT i3 = corner[5] - minIndex;
            // Only a quad whose four corners are all unclipped is merged.
            if ((o0 | o1 | o2 | outcodes_[i3]) == 0) {
                const ScreenVertex &a = screenVertices_[i0], &b = screenVertices_[i1], &c = screenVertices_[i2],
                                   &d = screenVertices_[i3];
                // Where a, c, d could pair with the triangle after it, whether it does depends
                // on this quad's set-up: that is done now.
                if (!PairsWithNext(indexBytes, p + 1, primitiveCount)) {
                    raster_.AddQuad(a, b, c, d, stateIndex_, cull);
                    // The partner triangle went in with the quad, so it is skipped.
                    ++p;
                    continue;
                }
                // Here the quad goes in only if raster_ accepts it as one polygon. When it
                // refuses, this triangle goes on alone, and a, c, d may still pair with the next.
                if (raster_.AddQuadIfOnePolygon(a, b, c, d, stateIndex_, cull)) {
                    ++p;
                    continue;
                }
            }
        }
        // All three corners outside one plane, or any corner outside a plane in kOutsideAll: the
        // triangle is dropped.
        if ((o0 & o1 & o2) || ((o0 | o1 | o2) & kOutsideAll)) continue;
        if ((o0 | o1 | o2) == 0) {
            raster_.AddTriangle(screenVertices_[i0], screenVertices_[i1], screenVertices_[i2], stateIndex_, cull);
            continue;
        }
        const ClipVertex triangle[3] = {clipVertices_[i0], clipVertices_[i1], clipVertices_[i2]};
        ClipVertex polygon[kMaxClipVertices];
        // Clips against every plane that some corner lies outside.
        const int n = pipeline_.Clip(triangle, o0 | o1 | o2, polygon);
        ScreenVertex screen[kMaxClipVertices];
        for (int k = 0; k < n; ++k) screen[k] = pipeline_.ToScreen(polygon[k]);
        // Fans the polygon from its first vertex: a pentagon gives 0, 1, 2, then 0, 2, 3, then 0,
        // 3, 4.
        for (int k = 1; k + 1 < n; ++k) raster_.AddTriangle(screen[0], screen[k], screen[k + 1], stateIndex_, cull);
    }
}
