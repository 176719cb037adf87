/*
 * Two text diagnostics, both returning 0 at once when g_config.true_text is off. FontBenchmark
 * times the TrueText layout of 1000 random texts in one font and size, and FontBenchmarkLine
 * formats that time as a log line. FontGallery draws every font file found under "fonts/" in
 * columns over a window-sized box, each labelled with its name in the debug font.
 */
#include "text/font_benchmark.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/config.h"
#include "core/frame_timer.h"
#include "core/random.h"
#include "core/string_utils.h"
#include "graphics/render.h"
#include "graphics/sprite_batch.h"
#include "storage/storage.h"
#include "text/debug_font.h"
#include "text/text_align.h"
#include "text/true_text.h"
#include "text/true_text_layout.h"
#include "text/true_text_render.h"

namespace {

constexpr int kEntries = 1000;

// 20 spaces, the Latin letters and digits, ASCII punctuation and accented Latin letters.
const std::u32string& Alphabet() {
    static const std::u32string alphabet = [] {
        std::u32string a(20, U' ');
        for (char32_t c = U'A'; c <= U'Z'; ++c) a += c;
        for (char32_t c = U'a'; c <= U'z'; ++c) a += c;
        for (char32_t c = U'0'; c <= U'9'; ++c) a += c;
        for (const char* p = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~"; *p; ++p) a += static_cast<char32_t>(*p);
        for (char32_t c = 0xC0; c <= 0xFF; ++c)
            if (c != 0xD7 && c != 0xF7) a += c;
        // The fixed parts give 20 + 26 + 26 + 10 + 32 + 62 = 176 characters; code points from
        // 0x100 on fill the last 54, so every index from 0 to 229 used by the % 230 below is
        // valid.
        for (char32_t c = 0x100; a.size() < 230; ++c) a += c;
        return a;
    }();
    return alphabet;
}

std::vector<std::string> GalleryFonts() {
    FileInfoMap found;
    SearchFiles("fonts/*", found, true, false);
    std::vector<std::string> names;
    for (const auto& [name, info] : found) {
        // Names are split at their last '.', the extension is compared case-insensitively and the
        // stem is kept; "a.ttf" and "a.otf" both give "a", which is then listed twice.
        const std::size_t dot = name.rfind('.');
        if (dot == std::string::npos) continue;
        const std::string extension = ToLower(name.substr(dot + 1));
        if (extension == "ttf" || extension == "otf" || extension == "fn2") names.push_back(name.substr(0, dot));
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A quad in window pixels.
void WindowBox(float x, float y, float width, float height, uint32_t color) {
    const RenderVertex v[4] = {{x, y, 0, color, 0, 0},
                               {x + width, y, 0, color, 1, 0},
                               {x + width, y + height, 0, color, 1, 1},
                               {x, y + height, 0, color, 0, 1}};
    DrawImage(v, nullptr, kAddressClamp);
}

}  // namespace

float FontBenchmark(const std::string& fontName, float size, int& characters) {
    characters = 0;
    if (!g_config.true_text) return 0;
    // TrueText is torn down and started again before the clock starts, so its setup is not timed.
    TrueText_Destroy();
    TrueText_Init();
    // Warnings about missing room stay off for the whole run.
    const TrueText_NoRoomWarningsOff quiet;
    FrameTimer& timer = GetFrameTimer();
    const double start = timer.Now();
    // Seeded with 0 on every call.
    RandomSequence random(0);
    const std::u32string& alphabet = Alphabet();
    WideString text;
    for (int entry = 0; entry < kEntries; ++entry) {
        // Texts are 10 to 209 characters long.
        const int length = 10 + random.Next() % 200;
        text.clear();
        for (int i = 0; i < length; ++i) text += alphabet[static_cast<std::size_t>(random.Next() % 230)];
        random.Next();
        // An odd draw gives a box 50 to 549 pixels wide; an even one gives a width of 0.
        const float boxWidth = random.Next() % 2 == 1 ? static_cast<float>(50 + random.Next() % 500) : 0.0f;
        TrueText_Block block;
        TrueText_Layout(fontName, WideToUtf8(text).c_str(), block, false, size, boxWidth, 0,
                        kAlignLeft | kAlignTop);
        // Characters are counted in code points, before the UTF-8 conversion.
        characters += length;
    }
    return static_cast<float>(timer.Now() - start);
}

std::string FontBenchmarkLine(float seconds, int characters) {
    char line[256];
    std::snprintf(line, sizeof line,
                  "Font benchmark: preparing %d entries (%d characters) took %.2f seconds (%.2f entry/s, %.2f chars/s)",
                  kEntries, characters, seconds, kEntries / seconds, characters / seconds);
    return line;
}

int FontGallery(bool overlay) {
    if (!g_config.true_text) return 0;
    // The font list is gathered on the first call only; fonts added later don't appear.
    static const std::vector<std::string> fonts = GalleryFonts();
    static const char* const kSample = "The quick brown fox jumps over the lazy dog. \xC3\x81\xC3\x89\xC3\x8D\xC3\x93\xC3\x9A";
    const RendererState& r = g_renderer;
    WindowBox(0, 0, static_cast<float>(r.windowWidth), static_cast<float>(r.windowHeight), 0xE6000000u);
    TrueText_SetDebugOverlay(overlay);
    float x = 50, y = 50;
    for (const std::string& name : fonts) {
        float width = 0, height = 0;
        TrueText_TextSize(kSample, width, height, name, 20, 200, 0, kAlignLeft | kAlignTop);
        // Before each font is drawn, its measured height decides whether it still fits above a
        // 50-pixel bottom margin; if not, it starts a new column 250 pixels to the right. For
        // example, at y = 600 with height 40 in a 720-pixel window, 600 + 40 + 86 exceeds 720.
        if (static_cast<float>(r.windowHeight) < y + height + 36 + 50) {
            x += 250;
            y = 50;
        }
        FlushBatch(kAllBatchSlots);
        DebugFont_DrawText(x, y, name, 0xFFFFFFFFu);
        if (overlay) WindowBox(x, y + 24, 200, height, 0x4DFFFFFFu);
        TrueText_Render(kSample, false, name, 20, x, y + 24, 0, 1, 1, 200, 0, kAlignLeft | kAlignTop, 0xFFFFFFFFu);
        // The name takes 24 pixels, the sample its measured height, and 12 more pixels separate
        // entries.
        y += height + 36;
    }
    FlushBatch(kAllBatchSlots);
    // The overlay is switched off again so that later text is drawn without it.
    TrueText_SetDebugOverlay(false);
    return 1;
}
