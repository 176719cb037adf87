// The XWD reader the window tests read X dumps with: both byte orders and pixel sizes,
// and dumps it must refuse rather than read past.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/xwd_image.h"

namespace {

// Appends the value as four big-endian bytes, most significant first; every header word is written
// this way whatever byteOrder says.
void Put32(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(value >> shift & 0xFF);
}

// A 2 x 2 dump of pixels red, green / blue, white, with a 4-byte window name.
struct Dump {
    // The defaults describe a dump that can be read. Each refusal case changes one field to reach
    // one check in the reader. A keepBytes of ~0u keeps the whole dump.
    uint32_t version = 7, format = 2, bitsPerPixel = 32, byteOrder = 0, redMask = 0xFF0000;
    uint32_t headerSize = 104, stride = 8, colours = 0, keepBytes = ~0u;

    std::string Bytes() const {
        std::string out;
        // 25 header words make 100 bytes, and the 4-byte "win\0" name brings the total to the
        // default headerSize of 104.
        for (uint32_t v : {headerSize, version, format, 24u, 2u, 2u, 0u, byteOrder, 32u, 0u, 32u, bitsPerPixel,
                           stride, 4u, redMask, 0xFF00u, 0xFFu, 8u, 256u, colours, 2u, 2u, 0u, 0u, 0u})
            Put32(out, v);
        out += "win";
        out += '\0';
        // Each colour-table entry is 12 zero bytes, which the reader has to skip before the
        // pixels.
        out.append(colours * 12, '\0');
        const uint32_t bytes = bitsPerPixel / 8;
        static constexpr uint32_t kPixels[2][2] = {{0xFF0000, 0x00FF00}, {0x0000FF, 0xFFFFFF}};
        for (const auto& row : kPixels) {
            std::string line;
            for (const uint32_t pixel : row)
                for (uint32_t i = 0; i < bytes; ++i) {
                    // Order 0 writes the least significant byte first, and order 1 the most
                    // significant first; for example 0x00FF00 at 24 bits becomes 00 FF 00 either
                    // way.
                    const uint32_t shift = byteOrder ? 8 * (bytes - 1 - i) : 8 * i;
                    line += static_cast<char>(pixel >> shift & 0xFF);
                }
            // Each row is padded or cut to stride, so stride 4 at 32 bits keeps only one pixel per
            // row.
            line.resize(stride, '\0');
            out += line;
        }
        return out.substr(0, keepBytes);
    }
};

TEST(XwdImageTest, ReadsBothByteOrdersAndPixelSizesPastNameAndColours) {
    // At 24 bits, stride 8 leaves two padding bytes per row, while stride 6 fits exactly; three
    // colours add 36 bytes before the pixels.
    for (const Dump& dump : {Dump{}, Dump{.byteOrder = 1}, Dump{.bitsPerPixel = 24, .stride = 8},
                             Dump{.bitsPerPixel = 24, .byteOrder = 1, .stride = 6, .colours = 3}}) {
        const auto image = ReadXwd(dump.Bytes());
        ASSERT_TRUE(image) << dump.bitsPerPixel << " bits, order " << dump.byteOrder;
        EXPECT_EQ(image->width, 2);
        EXPECT_EQ(image->height, 2);
        EXPECT_EQ(image->At(0, 0), 0xFF0000u);
        EXPECT_EQ(image->At(1, 0), 0x00FF00u);
        EXPECT_EQ(image->At(0, 1), 0x0000FFu);
        EXPECT_EQ(image->At(1, 1), 0xFFFFFFu);
    }
}

TEST(XwdImageTest, RefusesDumpsItCannotReadWhole) {
    const struct {
        const char* what;
        Dump dump;
    } cases[] = {
        {"last pixel row cut short", Dump{.keepBytes = 104 + 8 + 7}},
        {"header cut short", Dump{.keepBytes = 60}},
        {"rows cut off after a long colour table", Dump{.colours = 1000, .keepBytes = 104 + 12000 + 8}},
        {"header size past the end", Dump{.headerSize = 0x7FFFFFFF}},
        {"header smaller than its fields", Dump{.headerSize = 50}},
        {"rows shorter than the pixels", Dump{.stride = 4}},
        {"other file version", Dump{.version = 6}},
        {"bitmap, not pixmap", Dump{.format = 1}},
        {"16 bits a pixel", Dump{.bitsPerPixel = 16}},
        {"channel mask not 8 bits", Dump{.redMask = 0xF80000}},
        {"no channel mask", Dump{.redMask = 0}},
    };
    for (const auto& c : cases) EXPECT_FALSE(ReadXwd(c.dump.Bytes())) << c.what;
}

}  // namespace
