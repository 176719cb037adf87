#include "graphics/image_header.h"

#include <cstdlib>
#include <cstring>

#include "graphics/dds_decoder.h"

namespace {

uint32_t BigEndian16(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }

uint32_t BigEndian32(const uint8_t* p) { return BigEndian16(p) << 16 | BigEndian16(p + 2); }

uint32_t LittleEndian16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }

int32_t LittleEndian32(const uint8_t* p) {
    return static_cast<int32_t>(LittleEndian16(p) | LittleEndian16(p + 2) << 16);
}

// The signature, then the first chunk, IHDR: width and height as 32-bit numbers.
bool PngSize(const uint8_t* buffer, std::size_t size, long long& width, long long& height) {
    constexpr std::size_t kIhdrEnd = 24;
    if (size < kIhdrEnd || std::memcmp(buffer, "\x89PNG\r\n\x1a\n", 8) != 0 || std::memcmp(buffer + 12, "IHDR", 4) != 0)
        return false;
    width = BigEndian32(buffer + 16);
    height = BigEndian32(buffer + 20);
    return true;
}

// A start-of-frame marker (0xC0 to 0xCF, less the table markers 0xC4, 0xC8 and 0xCC)
// holds the height, then the width; markers before it are skipped by their lengths.
bool JpegSize(const uint8_t* buffer, std::size_t size, long long& width, long long& height) {
    if (size < 4 || buffer[0] != 0xFF || buffer[1] != 0xD8) return false;
    std::size_t at = 2;
    while (at + 4 <= size) {
        if (buffer[at] != 0xFF) return false;
        const uint8_t code = buffer[at + 1];
        if (code == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        const bool standalone = code == 0x01 || (code >= 0xD0 && code <= 0xD7);
        if (standalone) {
            at += 2;
            continue;
        }
        const bool frame = code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC;
        if (frame) {
            if (at + 9 > size) return false;
            height = BigEndian16(buffer + at + 5);
            width = BigEndian16(buffer + at + 7);
            return true;
        }
        if (code == 0xDA || code == 0xD9) return false;  // the scan comes before any frame
        at += 2 + BigEndian16(buffer + at + 2);
    }
    return false;
}

// The file header, then the bitmap header: 16-bit sides in the old 12-byte one, signed
// 32-bit ones in every later one (a negative height is a top-down image).
bool BmpSize(const uint8_t* buffer, std::size_t size, long long& width, long long& height) {
    constexpr std::size_t kInfo = 14;
    if (size < kInfo + 12 || buffer[0] != 'B' || buffer[1] != 'M') return false;
    if (LittleEndian32(buffer + kInfo) == 12) {
        width = LittleEndian16(buffer + kInfo + 4);
        height = LittleEndian16(buffer + kInfo + 6);
        return true;
    }
    width = LittleEndian32(buffer + kInfo + 4);
    height = std::llabs(static_cast<long long>(LittleEndian32(buffer + kInfo + 8)));
    return true;
}

}  // namespace

bool ReadImageHeaderSize(const uint8_t* buffer, std::size_t size, long long& width, long long& height) {
    if (IsDdsFile(buffer, size)) {
        ReadDdsSize(buffer, size, width, height);
        return true;
    }
    return PngSize(buffer, size, width, height) || JpegSize(buffer, size, width, height) ||
           BmpSize(buffer, size, width, height);
}
