/*
 * Implements the software surface behind IDirect3DSurface9. Colour pixels live in a zero-filled
 * word array, row by row at a padded pitch, while depth surfaces keep one float per pixel instead.
 * LockRect returns a pointer into that array, but first finishes any deferred device drawing that
 * uses the locked rectangle. UnlockRect re-converts the edited rows into the 0xAARRGGBB texel copy
 * that 16-bit sampled formats keep. The device batch in stamp and the PendingReads record decide
 * when a lock has to flush.
 */
#include "platform/d3d9/surface.h"

#include <new>

#include "platform/d3d9/device.h"
#include "platform/d3d9/pixel_format.h"

namespace {

// Rows are rounded up to a multiple of 64 bytes: 100 pixels at 2 bytes is 200 bytes, which becomes
// a pitch of 256.
constexpr int kPitchAlign = 64;
constexpr int kCacheSetSpan = 4096;

// Gives PendingReads a way to ask whether a batch is still waiting in the device; the lambda holds
// the device by reference.
auto PendingIn(const DeviceImpl& device) {
    return [&device](uint64_t batch) { return device.HasPendingWork(batch); };
}

}  // namespace

SurfaceImpl::SurfaceImpl(DeviceChild& owner, UINT width, UINT height, D3DFORMAT format, DWORD usage, D3DPOOL pool,
                         bool sampled)
    : owner_(owner),
      width_(width),
      height_(height),
      format_(format),
      usage_(usage),
      pool_(pool),
      readOnlyByDraws_(sampled && !(usage & D3DUSAGE_RENDERTARGET)) {
    // Depth surfaces get no colour words, so Bits() stays null for them, and LockRect refuses
    // them.
    if (IsDepthFormat(format)) {
        depth_.assign(static_cast<size_t>(width) * height, 1.0f);
        return;
    }
    const int rowBytes = static_cast<int>(width) * BytesPerPixel(format);
    pitch_ = (rowBytes + kPitchAlign - 1) / kPitchAlign * kPitchAlign;
    // Rows a multiple of 4 KiB apart share the same few cache sets: a texture read down a
    // column (a text block turned in the cache) would miss on every texel.
    if (pitch_ % kCacheSetSpan == 0) pitch_ += kPitchAlign;
    // The pitch is always a multiple of 64, so it divides into whole words; the trailing ()
    // zero-fills them.
    const size_t words = static_cast<size_t>(pitch_ / 4) * height;
    words_.reset(new uint32_t[words]());
    // Only 16-bit sampled formats get a separate 32-bit copy; other formats are sampled straight
    // from the words (see Texels).
    if (sampled && BytesPerPixel(format) == 2) {
        texels_.assign(static_cast<size_t>(width) * height, 0);
        RefreshTexels();
    }
}

SurfaceImpl::~SurfaceImpl() {
    // Finishes any pending drawing stamped with this surface before its memory is freed.
    if (DeviceImpl* device = owner_.Device()) device->FlushIfUses(stamp);
}

HRESULT SurfaceImpl::GetDevice(IDirect3DDevice9** device) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = owner_.Device();
    (*device)->AddRef();
    return D3D_OK;
}

HRESULT SurfaceImpl::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = {format_, D3DRTYPE_SURFACE, usage_, pool_, D3DMULTISAMPLE_NONE, 0, width_, height_};
    return D3D_OK;
}

HRESULT SurfaceImpl::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
    // A second lock before UnlockRect is refused.
    if (!locked || locked_ || IsDepthFormat(format_)) return D3DERR_INVALIDCALL;
    const RECT whole{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)};
    const RECT r = rect ? *rect : whole;
    // The right and bottom edges are exclusive: on a 4x4 surface {0,0,4,4} passes, but {0,0,5,4}
    // and {2,0,2,4} fail.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > whole.right ||
        r.bottom > whole.bottom)
        return D3DERR_INVALIDCALL;
    WaitForDrawsUsing(r);
    locked->Pitch = pitch_;
    // With pitch 256, 2 bytes a pixel, top 3 and left 10, the offset is 3*256+10*2 = 788.
    locked->pBits = Bits() + static_cast<size_t>(r.top) * pitch_ + static_cast<size_t>(r.left) * BytesPerPixel(format_);
    locked_ = true;
    lockedRect_ = r;
    return D3D_OK;
}

void SurfaceImpl::NoteRead(uint64_t batch, const RECT& texels) {
    reads_.Note(batch, texels, PendingIn(*owner_.Device()));
}

void SurfaceImpl::WaitForDrawsUsing(const RECT& rect) {
    DeviceImpl& device = *owner_.Device();
    if (tracksReads_) {
        // Once tracking is on, a lock waits only if a pending draw samples texels inside rect;
        // after a full flush, no noted read is pending any more.
        if (!reads_.Overlaps(rect, PendingIn(device))) return;
        device.Flush();
        reads_.Clear();
        return;
    }
    // Tracking starts on the first lock while a read-only texture is still in use, but that lock
    // still flushes, because earlier reads were never noted.
    if (readOnlyByDraws_ && device.Uses(stamp)) tracksReads_ = true;
    device.FlushIfUses(stamp);
}

HRESULT SurfaceImpl::UnlockRect() {
    if (!locked_) return D3DERR_INVALIDCALL;
    locked_ = false;
    // Only the rows and columns of the locked rectangle are reconverted.
    if (!texels_.empty()) RefreshTexels(lockedRect_);
    return D3D_OK;
}

const uint32_t* SurfaceImpl::Texels() const { return texels_.empty() ? words_.get() : texels_.data(); }

int SurfaceImpl::TexelPitch() const { return texels_.empty() ? pitch_ / 4 : static_cast<int>(width_); }

void SurfaceImpl::RefreshTexels() {
    RefreshTexels(RECT{0, 0, static_cast<LONG>(width_), static_cast<LONG>(height_)});
}

// The rectangle must lie inside the surface; LockRect has already checked lockedRect_.
void SurfaceImpl::RefreshTexels(const RECT& rect) {
    if (texels_.empty()) return;
    const int bpp = BytesPerPixel(format_);
    for (LONG y = rect.top; y < rect.bottom; ++y) {
        const uint8_t* src = Bits() + static_cast<size_t>(y) * pitch_;
        uint32_t* dst = texels_.data() + static_cast<size_t>(y) * width_;
        for (LONG x = rect.left; x < rect.right; ++x) dst[x] = LoadPixel(src + x * bpp, format_);
    }
}

HRESULT CreateStandaloneSurface(DeviceImpl* device, bool holdsDevice, UINT width, UINT height, D3DFORMAT format,
                                DWORD usage, IDirect3DSurface9** out) {
    if (!out || width == 0 || height == 0 || width > kMaxSurfaceSide || height > kMaxSurfaceSide ||
        StoredFormat(format) != format)
        return D3DERR_INVALIDCALL;
    try {
        *out = &(new StandaloneSurface(device, holdsDevice, width, height, format, usage))->surface;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return D3D_OK;
}
