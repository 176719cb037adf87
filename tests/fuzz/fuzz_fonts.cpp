/*
 * Holds the real face's bytes, read once and kept for the process, and starts storage and FreeType
 * once, mounting the input folder before FreeType starts.
 */
#include "fuzz_fonts.h"

#include <fstream>
#include <iterator>

#include "fuzz_support.h"
#include "text/font_freetype.h"

const std::string& RealFace() {
    static const std::string face = [] {
        std::ifstream in(kRealFace, std::ios::binary);
        std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (bytes.empty()) __builtin_trap();
        return bytes;
    }();
    return face;
}

void StartFontsOnce() {
    static const bool started = [] {
        MountFuzzFolder();
        TrueText_InitFreeType();
        return true;
    }();
    (void)started;
}
