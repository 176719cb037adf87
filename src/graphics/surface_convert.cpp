// Conversion of surfaces to device pixel layouts, with optional 16-bit error diffusion.
#include <algorithm>
#include <array>
#include <cstring>

#include "graphics/surface.h"

namespace {

// Only stored and read back here; conversion itself dithers solely when its caller passes dither.
bool g_dither16Bit = false;

// level[bits][v] keeps the top bits of v and scales them by 255/2^bits: bits 5, v 200 gives 200>>3
// = 25, times 7.97, stored 199. That factor is below the step 2^(8-bits), so a level never exceeds
// v and every error is a valid index into half and quarter.
struct DitherTables {
    std::array<std::array<uint8_t, 256>, 9> level{};  // [bits][value]; 0 bits: level 0
    std::array<uint8_t, 256> half{}, quarter{};

    DitherTables() {
        for (int bits = 1; bits <= 8; ++bits)
            for (int v = 0; v < 256; ++v)
                level[bits][v] = static_cast<uint8_t>(255.0f / static_cast<float>(1 << bits) * static_cast<float>(v >> (8 - bits)));
        for (int e = 0; e < 256; ++e) {
            half[e] = static_cast<uint8_t>(e / 2);
            quarter[e] = static_cast<uint8_t>(e / 4);
        }
    }
};

// Built once, on first use, and shared by every conversion.
const DitherTables& Tables() {
    static const DitherTables tables;
    return tables;
}

// Adds in int before clamping, so 250 + 10 gives 255 instead of wrapping to 4.
void AddSaturated(uint8_t& byte, uint8_t amount) { byte = static_cast<uint8_t>(std::min(byte + amount, 255)); }

// Diffuses the quantisation error of one byte channel (0 R, 1 G, 2 B, 3 A) over the pixels.
void DiffuseChannel(uint8_t* bytes, int width, int height, int channel, int bits) {
    const DitherTables& t = Tables();
    const auto at = [&](int x, int y) -> uint8_t& {
        return bytes[(static_cast<std::size_t>(y) * width + x) * 4 + channel];
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t value = at(x, y), quantised = t.level[bits][value];
            // Never negative, since a level never exceeds its value.
            const int error = value - quantised;
            at(x, y) = quantised;
            // Half the error goes right, a quarter below-left and a quarter below, all to pixels
            // not yet quantised; integer halving drops the rest, so error 7 passes on 3, 1 and 1.
            if (x < width - 1) AddSaturated(at(x + 1, y), t.half[error]);
            // The last row has no row below to take the rest.
            if (y == height - 1) continue;
            if (x > 0) AddSaturated(at(x - 1, y + 1), t.quarter[error]);
            AddSaturated(at(x, y + 1), t.quarter[error]);
        }
    }
}

bool Is565(int kind) { return kind == kPixelsR5G6B5 || kind == kPixelsD3DR5G6B5; }
bool Is4444(int kind) { return kind == kPixelsR4G4B4A4 || kind == kPixelsA4R4G4B4; }

// The pixels to convert: a dithered copy when 16-bit dithering applies.
const uint8_t* SourceBytes(int kind, const Surface& surface, bool dither, std::vector<uint32_t>& copy) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(surface.pixels);
    if (!dither || (!Is565(kind) && !Is4444(kind))) return bytes;
    // The work is done on a copy held by the caller's vector, so the surface stays unchanged and
    // the returned bytes live as long as that vector.
    copy.assign(surface.pixels, surface.pixels + surface.PixelCount());
    auto* work = reinterpret_cast<uint8_t*>(copy.data());
    // The 565 kinds have no alpha, so their alpha channel is left alone.
    const std::array<int, 4> bits = Is565(kind) ? std::array<int, 4>{5, 6, 5, 0} : std::array<int, 4>{4, 4, 4, 4};
    for (int channel = 0; channel < 4; ++channel)
        if (bits[channel] > 0) DiffuseChannel(work, surface.width, surface.height, channel, bits[channel]);
    return work;
}

// Writes the low 16 bits in host byte order; memcpy needs no 2-byte alignment of the destination.
void Store16(uint8_t* to, uint32_t word) {
    const uint16_t value = static_cast<uint16_t>(word);
    std::memcpy(to, &value, 2);
}

void ConvertPixel(int kind, const uint8_t* p, uint8_t* to) {
    const uint32_t r = p[0], g = p[1], b = p[2], a = p[3];
    switch (kind) {
        case kPixelsRGB:
            to[0] = p[0], to[1] = p[1], to[2] = p[2];
            break;
        case kPixelsR5G6B5:
        case kPixelsD3DR5G6B5:
            // Keeps the top 5, 6 and 5 bits: R 200, G 100, B 50 give 25<<11 | 25<<5 | 6 = 52006.
            Store16(to, (r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
            break;
        case kPixelsR4G4B4A4:
            Store16(to, (r >> 4) << 12 | (g >> 4) << 8 | (b >> 4) << 4 | a >> 4);
            break;
        case kPixelsA4R4G4B4:
            Store16(to, (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4);
            break;
        // Reached for kPixelsBGRA and kPixelsBGRX, both of which get the alpha byte;
        // ConvertSurfacePixels rejects unknown kinds before any pixel gets here.
        default:  // the BGRA kinds
            to[0] = p[2], to[1] = p[1], to[2] = p[0], to[3] = p[3];
            break;
    }
}

}  // namespace

void SetDithering16Bit(bool on) { g_dither16Bit = on; }
bool Dithering16Bit() { return g_dither16Bit; }

int SurfacePixelKindSize(int kind) {
    switch (kind) {
        case kPixelsRGB: return 3;
        case kPixelsR5G6B5:
        case kPixelsR4G4B4A4:
        case kPixelsD3DR5G6B5:
        case kPixelsA4R4G4B4: return 2;
        case kPixelsBGRA:
        case kPixelsBGRX: return 4;
        default: return 0;
    }
}

bool ConvertSurfacePixels(void* destination, int kind, const Surface& surface, int pitch, bool dither) {
    const int size = SurfacePixelKindSize(kind);
    // An unknown kind (size 0) or a null destination fails before anything is written.
    if (size == 0 || !destination) return false;
    // A surface without pixels has nothing to convert and still succeeds.
    if (!surface.pixels) return true;
    // Pitch is in bytes: a 10-pixel row of kind 1 packs to 30.
    if (pitch <= 0) pitch = surface.width * size;
    std::vector<uint32_t> copy;
    const uint8_t* source = SourceBytes(kind, surface, dither, copy);
    auto* rows = static_cast<uint8_t*>(destination);
    for (int y = 0; y < surface.height; ++y) {
        // Source rows are always packed, width x 4 bytes, whether from the surface or the dithered
        // copy.
        const uint8_t* from = source + static_cast<std::size_t>(y) * surface.width * 4;
        uint8_t* to = rows + static_cast<std::size_t>(y) * pitch;
        for (int x = 0; x < surface.width; ++x, from += 4, to += size) ConvertPixel(kind, from, to);
    }
    return true;
}

std::vector<uint8_t> ConvertSurfacePixels(int kind, const Surface& surface, bool dither) {
    const int size = SurfacePixelKindSize(kind);
    // For an unknown kind the size is 0 and the vector comes back empty.
    std::vector<uint8_t> out(surface.PixelCount() * static_cast<std::size_t>(size));
    if (size != 0) ConvertSurfacePixels(out.data(), kind, surface, 0, dither);
    return out;
}
