/*
 * Drives a Direct3D 9-style device for the renderer. It creates the device with fallbacks,
 * presents frames, sets render states, uploads and creates textures, draws into textures and reads
 * back the back buffer. Every device object lives in the one file-level record g_d3d. D3D_Init
 * fills it in order (object, caps, present parameters, device, vertex format, vertex array, fixed
 * states, projection, event query), and D3D_Close empties it. Most calls fail or do nothing while
 * no device exists. Between D3D_BeginRenderToTexture and D3D_EndRenderToTexture, the record holds
 * the target's surface and render-to-surface object.
 */
#include "graphics/render_d3d.h"

#include <algorithm>
#include <cstring>

#include "core/config.h"
#include "core/log.h"
#include "core/profile.h"
#include "graphics/render.h"
#include "graphics/sprite_batch.h"
#include "graphics/surface.h"
#include "graphics/texture.h"
#include "platform/linux/window.h"

namespace {

// The present parameters are kept because the fallbacks edit them and D3D_Close hands them to
// Reset. The caps are read once at init to choose vertex processing and to give the texture-size
// limit. The query lets Present wait for the device.
struct BackEnd {
    ComPtr<IDirect3D9> d3d;
    ComPtr<IDirect3DDevice9> device;
    D3DPRESENT_PARAMETERS params{};
    D3DCAPS9 caps{};
    ComPtr<IDirect3DQuery9> query;
    // Held while drawing goes into it: its texture may be released meanwhile.
    ComPtr<ID3DXRenderToSurface> renderTarget;
    ComPtr<IDirect3DSurface9> renderSurface;
};

// A null device means D3D_Init has not run yet or D3D_Close has run.
BackEnd g_d3d;

// Only full screen uses this. A windowed back buffer takes the desktop's format instead.
constexpr D3DFORMAT BackBufferFormatFor(bool bit16) {
    return bit16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
}

// The parameters are zeroed first, so nothing from an earlier device carries over. In a window,
// presentation is always immediate; vsync is honoured only in full screen. The depth format is 24
// bits with 8 unused, or 16 bits.
void FillPresentParameters(SDL_Window* window) {
    D3DPRESENT_PARAMETERS& p = g_d3d.params;
    p = D3DPRESENT_PARAMETERS{};
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = !IsFullScreen();
    p.EnableAutoDepthStencil = g_renderer.zbuffer;
    p.AutoDepthStencilFormat = g_renderer.depth24 ? D3DFMT_D24X8 : D3DFMT_D16;
    p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (IsFullScreen()) {
        p.BackBufferWidth = static_cast<UINT>(g_renderer.windowWidth);
        p.BackBufferHeight = static_cast<UINT>(g_renderer.windowHeight);
        p.BackBufferFormat = BackBufferFormatFor(g_renderer.bit16);
        if (g_renderer.vsync) p.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
        return;
    }
    D3DDISPLAYMODE mode{};
    const HRESULT hr = g_d3d.d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode);
    if (FAILED(hr)) VELK_ERROR("Direct3D: GetAdapterDisplayMode execution failed (%s)", D3D_ErrorName(hr));
    // The window code measured the client area into windowWidth x windowHeight.
    p.BackBufferWidth = static_cast<UINT>(g_renderer.windowWidth);
    p.BackBufferHeight = static_cast<UINT>(g_renderer.windowHeight);
    p.BackBufferFormat = mode.Format;
}

// The window itself is switched too, so later IsFullScreen calls agree with the parameters. The
// depth settings from FillPresentParameters are kept.
void SwitchToFullScreen() {
    SetFullScreen(true);
    D3DPRESENT_PARAMETERS& p = g_d3d.params;
    p.Windowed = false;
    p.BackBufferWidth = static_cast<UINT>(g_renderer.windowWidth);
    p.BackBufferHeight = static_cast<UINT>(g_renderer.windowHeight);
    p.BackBufferFormat = BackBufferFormatFor(g_renderer.bit16);
    p.PresentationInterval = g_renderer.vsync ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;
}

// ReleaseAndGetAddressOf drops any device held from an earlier try before the new one is written.
HRESULT TryCreateDevice(SDL_Window* window, DWORD behaviour) {
    return g_d3d.d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, behaviour, &g_d3d.params,
                                   g_d3d.device.ReleaseAndGetAddressOf());
}

// Hardware vertex processing is used when the caps report transform and lighting, software
// otherwise. The attempts go in order: the mode as configured; then, only if that was windowed,
// full screen at the window size and configured depth; then a 16-bit R5G6B5 back buffer in
// whatever mode it ended in. A start already in full screen makes only two attempts.
void CreateDeviceWithFallbacks(SDL_Window* window) {
    const DWORD behaviour = (g_d3d.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
                                ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    HRESULT hr = TryCreateDevice(window, behaviour);
    if (SUCCEEDED(hr)) return;
    if (g_d3d.params.Windowed) {
        LogPrintf("CreateDevice failed: %s\nTrying full screen now.", DXGetErrorString(hr));
        SwitchToFullScreen();
        hr = TryCreateDevice(window, behaviour);
        if (SUCCEEDED(hr)) return;
    }
    LogPrintf("CreateDevice failed in full screen: %s\nTrying different full screen format now.",
              DXGetErrorString(hr));
    g_d3d.params.BackBufferFormat = D3DFMT_R5G6B5;
    hr = TryCreateDevice(window, behaviour);
    // Only the last attempt's failure is reported as an error.
    if (FAILED(hr)) VELK_ERROR("Direct3D: Can't create D3D device (%s)", D3D_ErrorName(hr));
}

// Lighting is off because vertices carry their own colour. Blending starts as the default
// BlendState (source alpha over inverse source alpha). MODULATE multiplies the texture's alpha by
// the vertex's. This runs on every D3D_Init, so a re-created device starts like the first.
void SetFixedStates() {
    IDirect3DDevice9* device = g_d3d.device.Get();
    device->SetRenderState(D3DRS_LIGHTING, false);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, true);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Set here, not left to the window code, so a re-created device draws like the first.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0);
    D3D_SetLinearFiltering();
}

// Logs the error string, the failing call's text, and the source file and line.
void WarnTextureFailure(HRESULT hr, const char* call, const char* file, int line) {
    VELK_WARNING("D3D ERROR [%s]: %s < %s [%d]>", DXGetErrorString(hr), call, file, line);
}

uint16_t PackA4R4G4B4(const uint8_t bgra[4]) {
    // Keeps the top 4 bits of each byte. For example, B 0xFF, G 0x80, R 0x10, A 0xF0 packs to
    // 0xF18F.
    return static_cast<uint16_t>((bgra[3] >> 4) << 12 | (bgra[2] >> 4) << 8 | (bgra[1] >> 4) << 4 | bgra[0] >> 4);
}

uint16_t PackR5G6B5(const uint8_t bgra[4]) {
    // Keeps 5, 6 and 5 top bits and drops alpha. For example, R 0xFF, G 0x80, B 0x00 gives 31 <<
    // 11 | 32 << 5 = 0xFC00.
    return static_cast<uint16_t>((bgra[2] >> 3) << 11 | (bgra[1] >> 2) << 5 | bgra[0] >> 3);
}

// One source pixel of an upload kind as bytes B, G, R, A.
void UploadPixel(int kind, const uint8_t* source, uint8_t out[4]) {
    // RGB sources store R, G, B, which are reversed here and made opaque. Device-order pixels are
    // already B, G, R, A. Every other kind is read as one alpha byte over white.
    switch (kind) {
        case kUploadRGB: out[0] = source[2], out[1] = source[1], out[2] = source[0], out[3] = 255; break;
        case kUploadDeviceOrder: std::memcpy(out, source, 4); break;
        default: out[0] = out[1] = out[2] = 255, out[3] = source[0]; break;
    }
}

int UploadSourceSize(int kind) {
    // Bytes per source pixel. An unknown kind gives 0, and D3D_UpdateTexture refuses it.
    return kind == kUploadRGB ? 3 : kind == kUploadDeviceOrder ? 4 : kind == kUploadAlpha ? 1 : 0;
}

int FormatPixelSize(D3DFORMAT format) {
    // Only these four uncompressed formats can be written by the upload path. Any other gives 0
    // and is refused.
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8: return 4;
        case D3DFMT_A4R4G4B4:
        case D3DFMT_R5G6B5: return 2;
        default: return 0;
    }
}

void WriteUploadRow(D3DFORMAT format, int kind, const uint8_t* source, uint8_t* destination, int width) {
    // Device-order pixels into a 4-byte format need no conversion, so the row is copied whole.
    if (kind == kUploadDeviceOrder && FormatPixelSize(format) == 4) {
        std::memcpy(destination, source, static_cast<std::size_t>(width) * 4);
        return;
    }
    const int sourceSize = UploadSourceSize(kind);
    for (int x = 0; x < width; ++x, source += sourceSize) {
        uint8_t bgra[4];
        UploadPixel(kind, source, bgra);
        // The 16-bit formats are packed. The 4-byte formats take the B, G, R, A bytes as they are,
        // which is A8R8G8B8's little-endian memory order.
        if (format == D3DFMT_A4R4G4B4 || format == D3DFMT_R5G6B5) {
            const uint16_t packed = format == D3DFMT_A4R4G4B4 ? PackA4R4G4B4(bgra) : PackR5G6B5(bgra);
            std::memcpy(destination + x * 2, &packed, 2);
        } else {
            std::memcpy(destination + x * 4, bgra, 4);
        }
    }
}

// Fills desc for the caller as it checks. Empty or negative rectangles fail. The sums are taken in
// 64 bits, so a huge x plus width cannot wrap into range.
bool RectInsideLevel(IDirect3DTexture9* texture, int x, int y, int width, int height, D3DSURFACE_DESC& desc) {
    if (FAILED(texture->GetLevelDesc(0, &desc))) return false;
    return x >= 0 && y >= 0 && width > 0 && height > 0 && static_cast<int64_t>(x) + width <= desc.Width &&
           static_cast<int64_t>(y) + height <= desc.Height;
}

uint32_t Expand565(uint16_t c) {
    const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    // Top bits are copied into the low bits so that full scale reaches 255: red 31 gives 248 | 7 =
    // 255, and green 63 gives 252 | 3 = 255, while 0 stays 0. The result is an opaque 0xAARRGGBB
    // word, which is B, G, R, A in memory.
    return (b << 3 | b >> 2) | (g << 2 | g >> 4) << 8 | (r << 3 | r >> 2) << 16 | 0xFF000000u;
}

// Copies locked back-buffer rows into the surface bottom-up as bytes B, G, R, A.
void CopyBackBufferRows(const D3DLOCKED_RECT& locked, D3DFORMAT format, Surface& capture) {
    const auto* bits = static_cast<const uint8_t*>(locked.pBits);
    for (int y = 0; y < capture.height; ++y) {
        // Capture row y takes locked row height - 1 - y, so rows come out bottom-up. The source
        // advances by Pitch, not by width.
        const uint8_t* from = bits + static_cast<std::ptrdiff_t>(capture.height - 1 - y) * locked.Pitch;
        uint32_t* to = capture.Row(y);
        if (format == D3DFMT_R5G6B5) {
            for (int x = 0; x < capture.width; ++x) {
                uint16_t c;
                std::memcpy(&c, from + 2 * x, 2);
                to[x] = Expand565(c);
            }
        } else {
            // Any other format is copied 4 bytes per pixel as it is, including X8R8G8B8's unused
            // byte.
            std::memcpy(to, from, static_cast<std::size_t>(capture.width) * 4);
        }
    }
}

}  // namespace

// Null before D3D_Init and after D3D_Close.
IDirect3DDevice9* D3D_Device() {
    return g_d3d.device.Get();
}

bool D3D_Init(SDL_Window* window) {
    LogPrintf("Initializing D3D...");
    ProfileStart("d3d_create");
    g_d3d.d3d = ComPtr<IDirect3D9>(Direct3DCreate9(D3D_SDK_VERSION));
    ProfileStop("d3d_create");
    // The Direct3D object must exist before the caps and the desktop mode (read in
    // FillPresentParameters) can be queried.
    if (!g_d3d.d3d)
        VELK_ERROR("Direct3D: Can't create Direct3D object!\nPlease make sure you have installed correct DirectX version.");
    const HRESULT hr = g_d3d.d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &g_d3d.caps);
    if (FAILED(hr)) VELK_ERROR("Direct3D: GetDeviceCaps execution failed (%s)", D3D_ErrorName(hr));
    FillPresentParameters(window);
    CreateDeviceWithFallbacks(window);
    // The vertex format is position, diffuse colour and one texture coordinate. It must be set
    // before any DrawIndexedPrimitiveUP call.
    g_d3d.device->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    CreateVertexBuffer();
    SetFixedStates();
    SetDefaultProjection();
    // If this fails, the query stays null and Present skips its wait.
    g_d3d.device->CreateQuery(D3DQUERYTYPE_EVENT, g_d3d.query.ReleaseAndGetAddressOf());
    LogPrintf("Initializing D3D - done\n");
    g_renderer.sceneBegun = false;
    // Failures before this point go through VELK_ERROR, so a return here is always true.
    // sceneBegun is cleared so the first frame begins a fresh scene.
    return true;
}

// Release runs roughly opposite to creation: query, vertex array, any render-to-texture hold, then
// the device (after a Reset with the saved parameters), then the Direct3D object.
bool D3D_Close() {
    LogPrintf("Closing D3D... ");
    g_d3d.query.Reset();
    FreeVertexBuffer();
    g_d3d.renderSurface.Reset();
    g_d3d.renderTarget.Reset();
    if (g_d3d.device) g_d3d.device->Reset(&g_d3d.params);
    g_d3d.device.Reset();
    g_d3d.d3d.Reset();
    g_renderer.sceneBegun = false;
    LogPrintf("Closing D3D - done\n");
    const DrawStatistics& s = g_renderer.statistics;
    const double total = static_cast<double>(s.imagesDrawn) + s.imagesSkipped;
    // Nothing drawn counts as nothing skipped.
    const double percent = total > 0.0 ? 100.0 * s.imagesSkipped / total : 0.0;
    LogPrintf("DrawImage - drawn: %d, skipped: %d (%4.1f%%)\n", s.imagesDrawn, s.imagesSkipped, percent);
    return true;
}

bool D3D_Present() {
    if (!g_d3d.device) return false;
    // An end event is issued and polled until the device has finished the frame. GetData returns
    // S_FALSE while it is still pending, and the FLUSH flag pushes queued commands. A failed query
    // is re-created for the next frame.
    if (g_d3d.query) {
        g_d3d.query->Issue(D3DISSUE_END);
        HRESULT hr;
        while ((hr = g_d3d.query->GetData(nullptr, 0, D3DGETDATA_FLUSH)) == S_FALSE) {
        }
        if (FAILED(hr)) g_d3d.device->CreateQuery(D3DQUERYTYPE_EVENT, g_d3d.query.ReleaseAndGetAddressOf());
    }
    const HRESULT hr = g_d3d.device->Present(nullptr, nullptr, nullptr, nullptr);
    // A lost device is flagged so that the next frame re-creates the renderer. Any failure returns
    // false.
    if (hr == D3DERR_DEVICELOST) MarkRenderDeviceLost();
    return SUCCEEDED(hr);
}

void D3D_SetProjectionMatrix(const float matrix[16]) {
    if (!g_d3d.device) return;
    D3DMATRIX m;
    // The 16 floats are copied in order, so the row-major input lands row by row in D3DMATRIX.
    std::memcpy(m.m, matrix, sizeof m.m);
    g_d3d.device->SetTransform(D3DTS_PROJECTION, &m);
}

IDirect3DTexture9* D3D_CreateBlankTexture(int width, int height, bool alpha, bool dynamic, bool fullColour,
                                          bool renderTarget) {
    if (!g_d3d.device) return nullptr;
    // 16-bit formats follow the tex_16bit key but are never used for full-colour textures or
    // render targets.
    const bool bits16 = g_config.tex_16bit && !fullColour && !renderTarget;
    // Colour without alpha is asked for as the 32-bit format the pixels are written in.
    const D3DFORMAT format = alpha ? (bits16 ? D3DFMT_A4R4G4B4 : D3DFMT_A8R8G8B8)
                                   : (bits16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8);
    // When both flags are set, dynamic wins and the texture is not a render target.
    const DWORD usage = dynamic ? D3DUSAGE_DYNAMIC : (renderTarget ? D3DUSAGE_RENDERTARGET : 0);
    IDirect3DTexture9* texture = nullptr;
    const HRESULT hr = D3DXCreateTexture(g_d3d.device.Get(), static_cast<UINT>(width), static_cast<UINT>(height),
                                         1, usage, format, D3DPOOL_DEFAULT, &texture);
    if (SUCCEEDED(hr)) return texture;
    WarnTextureFailure(hr,
                       "D3DXCreateTexture(d3dDevice, width, height, 1, dynamic ? D3DUSAGE_DYNAMIC : (renderTarget ? "
                       "D3DUSAGE_RENDERTARGET : 0), format, D3DPOOL_DEFAULT , &d3dTexture)",
                       __FILE__, __LINE__);
    return nullptr;
}

int D3D_MaxTextureSide() {
    if (!g_d3d.device) return 0;
    // The smaller of the caps' width and height limits, or 0 with no device.
    return static_cast<int>(std::min(g_d3d.caps.MaxTextureWidth, g_d3d.caps.MaxTextureHeight));
}

IDirect3DTexture9* D3D_CreateTextureFromSurface(const Surface& surface, bool dither) {
    if (!g_d3d.device || surface.width <= 0 || surface.height <= 0) return nullptr;
    const bool alpha = surface.hasAlpha;
    const bool bits16 = g_config.tex_16bit;
    // The texture format and the converter's pixel kind are chosen together, so
    // ConvertSurfacePixels writes exactly the layout the level holds.
    const D3DFORMAT format = alpha ? (bits16 ? D3DFMT_A4R4G4B4 : D3DFMT_A8R8G8B8)
                                   : (bits16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8);
    const int kind = alpha ? (bits16 ? kPixelsA4R4G4B4 : kPixelsBGRA) : (bits16 ? kPixelsD3DR5G6B5 : kPixelsBGRX);
    ComPtr<IDirect3DTexture9> texture;
    const HRESULT hr = D3DXCreateTexture(g_d3d.device.Get(), static_cast<UINT>(surface.width),
                                         static_cast<UINT>(surface.height), 1, 0, format, D3DPOOL_MANAGED,
                                         texture.ReleaseAndGetAddressOf());
    if (FAILED(hr)) {
        WarnTextureFailure(hr,
                           "D3DXCreateTexture(d3dDevice, surface->Width(), surface->Height(), 1, 0, format, "
                           "D3DPOOL_MANAGED, (IDirect3DTexture9**)&texture)",
                           __FILE__, __LINE__);
        return nullptr;
    }
    D3DSURFACE_DESC desc{};
    // D3DX may change the requested size to one the device takes. A level smaller than the image
    // is refused.
    if (!RectInsideLevel(texture.Get(), 0, 0, surface.width, surface.height, desc)) return nullptr;
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) return nullptr;
    // Rows go at the device's pitch, which may be wider than the surface.
    const bool fits = locked.Pitch >= surface.width * SurfacePixelKindSize(kind);
    if (fits) ConvertSurfacePixels(locked.pBits, kind, surface, locked.Pitch, dither);
    texture->UnlockRect(0);
    // Detach hands the texture to the caller. On refusal the ComPtr releases it.
    return fits ? texture.Detach() : nullptr;
}

ID3DXRenderToSurface* D3D_CreateRenderTarget(IDirect3DTexture9* texture, D3DFORMAT depthFormat) {
    D3DSURFACE_DESC desc{};
    // The render-to-surface object copies level 0's size and format. A depth surface is made only
    // when depthFormat is not D3DFMT_UNKNOWN.
    if (!g_d3d.device || !texture || FAILED(texture->GetLevelDesc(0, &desc))) return nullptr;
    ID3DXRenderToSurface* target = nullptr;
    const HRESULT hr = D3DXCreateRenderToSurface(g_d3d.device.Get(), desc.Width, desc.Height, desc.Format,
                                                 depthFormat != D3DFMT_UNKNOWN, depthFormat, &target);
    return SUCCEEDED(hr) ? target : nullptr;
}

void D3D_BindTexture(IDirect3DTexture9* texture, int mode) {
    IDirect3DDevice9* device = g_d3d.device.Get();
    if (!device) return;
    device->SetTexture(0, texture);
    // mode is applied as the address mode for both U and V. A null texture unbinds stage 0.
    device->SetSamplerState(0, D3DSAMP_ADDRESSU, static_cast<DWORD>(mode));
    device->SetSamplerState(0, D3DSAMP_ADDRESSV, static_cast<DWORD>(mode));
}

bool D3D_BeginRenderToTexture(IDirect3DTexture9* texture, ID3DXRenderToSurface* target, bool clearDepth,
                              uint32_t clearColour) {
    D3DSURFACE_DESC desc{};
    if (!g_d3d.device || !texture || !target || FAILED(texture->GetLevelDesc(0, &desc))) return false;
    ComPtr<IDirect3DSurface9> surface;
    if (FAILED(texture->GetSurfaceLevel(0, surface.ReleaseAndGetAddressOf()))) return false;
    // If the scene cannot begin, nothing is held and the projection is left as it was.
    if (FAILED(target->BeginScene(surface.Get(), nullptr))) return false;
    // The projection switches to the texture's level size before clearing, and
    // D3D_EndRenderToTexture switches it back to the window.
    SetProjection(true, static_cast<int>(desc.Width), static_cast<int>(desc.Height));
    const DWORD flags = D3DCLEAR_TARGET | (clearDepth ? D3DCLEAR_ZBUFFER : 0);
    // The target is cleared to the caller's colour, and its depth surface too when asked.
    g_d3d.device->Clear(0, nullptr, flags, clearColour, g_renderer.clearDepth, 0);
    g_d3d.renderSurface = std::move(surface);
    // The record takes a reference of its own, because the caller keeps the target and the texture
    // may be released while drawing goes on.
    target->AddRef();
    g_d3d.renderTarget = ComPtr<ID3DXRenderToSurface>(target);
    return true;
}

void D3D_EndRenderToTexture() {
    // No filter is applied when the scene ends. With no target begun, only the projection is
    // reset.
    if (g_d3d.renderTarget) g_d3d.renderTarget->EndScene(D3DX_FILTER_NONE);
    g_d3d.renderSurface.Reset();
    g_d3d.renderTarget.Reset();
    SetProjection(false, g_renderer.windowWidth, g_renderer.windowHeight);
}

void D3D_UpdateTexture(int x, int y, IDirect3DTexture9* texture, int width, int height, const void* pixels,
                       int kind) {
    D3DSURFACE_DESC desc{};
    const int sourceSize = UploadSourceSize(kind);
    // Nothing is locked unless the kind, rectangle and format all fit, so a bad upload is skipped
    // with a warning.
    if (!texture || !pixels || sourceSize == 0 || !RectInsideLevel(texture, x, y, width, height, desc) ||
        FormatPixelSize(desc.Format) == 0) {
        VELK_WARNING("UpdateTexture: %dx%d at (%d, %d) of kind %d does not fit the texture", width, height, x, y,
                     kind);
        return;
    }
    const RECT rect{x, y, x + width, y + height};
    D3DLOCKED_RECT locked{};
    // Only the rectangle is locked, so locked.pBits is its top-left pixel.
    if (FAILED(texture->LockRect(0, &locked, &rect, 0))) {
        LogPrintf("failed to lock rect");
        return;
    }
    const auto* source = static_cast<const uint8_t*>(pixels);
    auto* destination = static_cast<uint8_t*>(locked.pBits);
    // Source rows are packed at width * sourceSize bytes; for example, RGB at width 10 gives 30
    // bytes. Destination rows step by the device pitch.
    for (int row = 0; row < height; ++row) {
        WriteUploadRow(desc.Format, kind, source + static_cast<std::size_t>(row) * width * sourceSize,
                       destination + static_cast<std::ptrdiff_t>(row) * locked.Pitch, width);
    }
    if (FAILED(texture->UnlockRect(0))) LogPrintf("failed to unlock rect");
}

void D3D_SetLinearFiltering() {
    if (!g_d3d.device) return;
    // Magnification, minification and mip filtering are all linear.
    g_d3d.device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    g_d3d.device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    g_d3d.device->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR);
}

const char* D3D_ErrorName(HRESULT result) {
    // Only these codes are named; every other result gives "Unknown error".
    switch (result) {
        case E_OUTOFMEMORY: return "E_OUTOFMEMORY";
        case D3DERR_OUTOFVIDEOMEMORY: return "D3DERR_OUTOFVIDEOMEMORY";
        case D3DERR_NOTAVAILABLE: return "D3DERR_NOTAVAILABLE";
        case D3DERR_INVALIDDEVICE: return "D3DERR_INVALIDDEVICE";
        case D3DERR_INVALIDCALL: return "D3DERR_INVALIDCALL";
        case D3DXERR_INVALIDDATA: return "D3DXERR_INVALIDDATA";
        default: return "Unknown error";
    }
}

// The parameters as last filled by init or the fallbacks.
const D3DPRESENT_PARAMETERS& D3D_PresentParameters() {
    return g_d3d.params;
}

void D3D_AttachDeviceForTest(IDirect3DDevice9* device) {
    // AddRef gives the record its own reference. Attaching a device also makes the client vertex
    // array, and attaching null frees it.
    if (device) device->AddRef();
    g_d3d.device = ComPtr<IDirect3DDevice9>(device);
    if (device) CreateVertexBuffer();
    else FreeVertexBuffer();
}

bool D3D_ReadBackBuffer(int left, int top, int right, int bottom, Surface& capture) {
    IDirect3DDevice9* device = D3D_Device();
    ComPtr<IDirect3DSurface9> backBuffer;
    if (!device || FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, backBuffer.ReleaseAndGetAddressOf())))
        return false;
    D3DSURFACE_DESC desc{};
    if (FAILED(backBuffer->GetDesc(&desc))) return false;
    // Each edge is clamped to the buffer, and right and bottom never fall below left and top. For
    // example, -5..3000 on a 1024-wide buffer becomes 0..1024, and a reversed pair becomes empty.
    left = std::clamp(left, 0, static_cast<int>(desc.Width));
    right = std::clamp(right, left, static_cast<int>(desc.Width));
    top = std::clamp(top, 0, static_cast<int>(desc.Height));
    bottom = std::clamp(bottom, top, static_cast<int>(desc.Height));
    capture.Create(right - left, bottom - top, true);
    // An empty rectangle gives an empty capture and still counts as read.
    if (capture.PixelCount() == 0) return true;
    const RECT rect{left, top, right, bottom};
    D3DLOCKED_RECT locked{};
    // The lock is read-only and covers only the clamped rectangle.
    if (FAILED(backBuffer->LockRect(&locked, &rect, D3DLOCK_READONLY))) return false;
    CopyBackBufferRows(locked, desc.Format, capture);
    backBuffer->UnlockRect();
    return true;
}
