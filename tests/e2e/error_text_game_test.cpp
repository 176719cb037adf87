// Mistakes a game makes on purpose, through the real executable: each warning or fatal
// error keeps its own text and then says what to fix (the file, the key, the font and the
// files looked for) and the script line that led to it, also when the sound thread
// reports a request long after the script made it.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/image_fixtures.h"
#include "fixtures/sound_fixtures.h"
#include "fixtures/temp_dir.h"
#include "game_run.h"

namespace {

namespace fs = std::filesystem;

// Each case starts from a copy of the "common" game under this folder.
const fs::path kE2eDir = VELK_E2E_DIR;

// The case's lines start at line 6 of "init.lua", inside init().
constexpr const char* kScriptHead =
    "function boot() end\n"
    "function render() end\n"
    "local frames = 0\n"
    "function update() frames = frames + 1 if frames == 30 then log('game: done') sys_exit() end end\n"
    "function init()\n";

std::string At(int line) { return "at [string \"init.lua\"]:" + std::to_string(line); }

// Four bytes, high byte first: 13 gives 0, 0, 0, 13.
std::string BigEndian(uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

// A PNG whose header claims the size; no pixel data follows.
std::string PngClaiming(uint32_t width, uint32_t height) {
    // 13 is the header chunk's data length: 4 bytes of width, 4 of height and 5 more. The width
    // and height sit in that data, so a loader can read the claimed size without any pixel data
    // following.
    return std::string("\x89PNG\r\n\x1a\n", 8) + BigEndian(13) + "IHDR" + BigEndian(width) + BigEndian(height) +
           std::string("\x08\x06\0\0\0", 5) + BigEndian(0) + BigEndian(0) + "IEND" + BigEndian(0);
}

std::string JpegClaiming(uint16_t width, uint16_t height) {
    // Height comes before width, each as two bytes with the high byte first.
    const std::string frame = {'\xFF', '\xC0', 0, 11, 8,
                               static_cast<char>(height >> 8), static_cast<char>(height),
                               static_cast<char>(width >> 8), static_cast<char>(width), 1, 1, 0x11, 0};
    return std::string("\xFF\xD8", 2) + frame + std::string("\xFF\xD9", 2);
}

std::string BmpClaiming(int32_t width, int32_t height) {
    // Two letters plus 12 zero bytes make the 14-byte file header; nothing follows the info
    // header.
    std::string bmp = "BM" + std::string(12, '\0');
    std::string info(40, '\0');
    // The info header's size field is 40, its own length, stored little-endian.
    info[0] = 40;
    for (int i = 0; i < 4; ++i) {
        // Width at offset 4 and height at offset 8, low byte first; a height of -1 is the top-down
        // form, which is why the case expects the size 2147483647x1.
        info[static_cast<std::size_t>(4 + i)] = static_cast<char>(width >> (8 * i));
        info[static_cast<std::size_t>(8 + i)] = static_cast<char>(height >> (8 * i));
    }
    return bmp + info;
}

std::string Image(FixtureFormat format, int width, int height, int channels) {
    // Every byte is 200; the count is computed as an int, e.g. 16385 * 8 * 3 = 393240.
    return EncodeImage(format, width, height, channels,
                       std::vector<uint8_t>(static_cast<std::size_t>(width * height * channels), 200));
}

std::string Png(int width, int height, int channels) { return Image(FixtureFormat::Png, width, height, channels); }

struct ErrorCase {
    // Also the generated test name (see INSTANTIATE_TEST_SUITE_P), so it must suit a test name.
    std::string name;
    std::string lines;  // from line 6 of "init.lua"
    // Pairs of a path inside the copy and the bytes written there.
    std::vector<std::pair<std::string, std::string>> files;
    std::string config;  // added to the common configuration
    // Turns "disable_audio = true" of the common configuration to false, for the sound cases.
    bool audio = false;
    // 3 for fatal errors; the cases that only warn or report a failed request expect 0.
    int exitStatus = 3;
    std::vector<std::string> expected;  // log lines holding these, in this order
};

// Lets gtest print a failing parameter by its name instead of dumping its bytes.
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

std::vector<ErrorCase> Cases() {
    // The expected size message is tooLarge + "WxH" + atMost, e.g. "Image too large: 16385x1
    // pixels (at most 16384x16384)".
    const std::string tooLarge = "Image too large: ";
    const std::string atMost = " pixels (at most 16384x16384)";
    return {
        {"bitmap_released_twice",
         "local b = gfx_load_bitmap('gfx/ball.png')\ngfx_release_bitmap(b)\ngfx_release_bitmap(b)\n",
         {{"data/gfx/ball.png", BallImage()}},
         "",
         false,
         0,
         {"WARNING AT lua_api_bitmap.cpp LINE", "gfx_release_bitmap(NULL)", "released already", At(8),
          "game: done"}},
        {"bitmap_released_twice_in_a_coroutine",
         "local b = gfx_load_bitmap('gfx/ball.png')\ngfx_release_bitmap(b)\n"
         "coroutine.resume(coroutine.create(function()\n  gfx_release_bitmap(b)\nend))\n",
         {{"data/gfx/ball.png", BallImage()}},
         "",
         false,
         0,
         {"gfx_release_bitmap(NULL)", At(9), "game: done"}},
        {"bitmap_component_without_bitmap",
         "local c = BitmapComponent()\nc:setup({sprite = 'main'})\n",
         {},
         "",
         false,
         3,
         {"BitmapComponent is missing texture definition", "no 'bitmap' key", At(7)}},
        {"missing_image", "gfx_load_bitmap('gfx/nothing.png')\n", {}, "", false, 3,
         {"file not found: gfx/nothing.png", At(6)}},
        {"missing_mask", "\ngfx_collision_mask_load('gfx/nomask.png')\n", {}, "", false, 3,
         {"file not found: gfx/nomask.png", At(7)}},
        {"grey_and_alpha_png", "gfx_load_bitmap('gfx/grey.png')\n", {{"data/gfx/grey.png", Png(4, 4, 2)}}, "", false,
         3,
         {"Invalid image - must be 8 bit, 24 bit or 24 bit + alpha.", "gfx/grey.png: grey and alpha", At(6)}},
        {"png_just_too_wide", "gfx_load_bitmap('gfx/wide.png')\n", {{"data/gfx/wide.png", Png(16385, 1, 3)}}, "",
         false, 3, {tooLarge + "16385x1" + atMost, "gfx/wide.png", At(6)}},
        {"jpeg_just_too_wide", "gfx_load_bitmap('gfx/wide.jpg')\n",
         {{"data/gfx/wide.jpg", Image(FixtureFormat::Jpg, 16385, 8, 3)}}, "", false, 3,
         {tooLarge + "16385x8" + atMost, "gfx/wide.jpg", At(6)}},
        {"bmp_just_too_tall", "gfx_load_bitmap('gfx/tall.bmp')\n",
         {{"data/gfx/tall.bmp", Image(FixtureFormat::Bmp, 1, 16385, 3)}}, "", false, 3,
         {tooLarge + "1x16385" + atMost, "gfx/tall.bmp", At(6)}},
        {"png_claiming_65535_a_side", "gfx_load_bitmap('gfx/huge.png')\n",
         {{"data/gfx/huge.png", PngClaiming(65535, 65535)}}, "", false, 3,
         {tooLarge + "65535x65535" + atMost, "gfx/huge.png", At(6)}},
        {"png_claiming_2_to_the_31_wide", "gfx_load_bitmap('gfx/line.png')\n",
         {{"data/gfx/line.png", PngClaiming(2147483647, 1)}}, "", false, 3,
         {tooLarge + "2147483647x1" + atMost, At(6)}},
        {"jpeg_claiming_65535_a_side", "gfx_load_bitmap('gfx/huge.jpg')\n",
         {{"data/gfx/huge.jpg", JpegClaiming(65535, 65535)}}, "", false, 3,
         {tooLarge + "65535x65535" + atMost, "gfx/huge.jpg", At(6)}},
        // Another format's header after a comment is not this file's size.
        {"broken_jpeg_with_a_later_header", "gfx_load_bitmap('gfx/broken.jpg')\n",
         {{"data/gfx/broken.jpg", JpegHidingHeader("P6\n20000 100\n255\n")}}, "", false, 3,
         {"Problems loading image.", "gfx/broken.jpg", At(6)}},
        {"bmp_claiming_2_to_the_31_wide", "gfx_load_bitmap('gfx/line.bmp')\n",
         {{"data/gfx/line.bmp", BmpClaiming(2147483647, -1)}}, "", false, 3,
         {tooLarge + "2147483647x1" + atMost, At(6)}},
        {"true_text_font_missing_in_a_component",
         "local o = GameObject()\no:setup({})\nlocal t = TextComponent()\nt:setup({id = 'title', font = 'uii12'})\n"
         "t:set_text('hello')\n",
         {},
         "true_text = true\n",
         false,
         3,
         {"Storage: LoadFile - file not found: fonts/uii.otf", At(10),
          "font 'uii': none of fonts/uii.fn2, fonts/uii.ttf, fonts/uii.otf is there",
          "in TextComponent 'title' (font \"uii12\")"}},
        {"true_text_font_missing_in_a_call", "\n\ngfx_render_text('uii12', 0, 0, 'hello')\n", {}, "true_text = true\n",
         false, 3,
         {"Storage: LoadFile - file not found: fonts/uii.otf", At(8), "font 'uii': none of fonts/uii.fn2"}},
        {"music_missing", "snd_play_music('music/gaem')\n", {}, "", true, 0,
         {"playMusic(\"music/gaem\") failed", "music/gaem.ogg is not there", At(6)}},
        {"wave_of_24_bits", "snd_load()\n\nsnd_play_sound('bad')\n",
         {{"data/sounds/bad.wav", [] {
               WavSpec spec;
               // The only setting changed from WavSpec's defaults; the 300 zero bytes are its
               // sample data.
               spec.bits = 24;
               return MakeWav(spec, std::string(300, '\0'));
           }()}},
         "",
         true,
         3,
         {"Incompatible wave format", "sounds/bad.wav: format 1, 1 channels, 24 bits", At(8)}},
    };
}

class ErrorText : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorText, NamesWhatToFixAndTheScriptLine) {
    // Each case runs in a fresh temporary copy, so no case sees another's files.
    const ErrorCase& c = GetParam();
    const TempDir copy;
    // No overwrite option is needed, since the copy is empty.
    fs::copy(kE2eDir / "common", copy.path(), fs::copy_options::recursive);
    std::string config = copy.Read("config.cfg");
    // Replaces exactly the 20 characters of "disable_audio = true"; if the common configuration
    // lacks that text, find gives npos and replace throws std::out_of_range, failing the case.
    if (c.audio) config.replace(config.find("disable_audio = true"), 20, "disable_audio = false");
    copy.Write("config.cfg", config + c.config);
    // The case's lines become the body of init(), closed by the added "end".
    copy.Write("data/init.lua", kScriptHead + c.lines + "end\n");
    // Written after the common game, so a case file replaces any common file of the same name.
    for (const auto& [name, bytes] : c.files) copy.Write(name, bytes);

    // Expected texts are added as substring matches (whole = false), still checked in order.
    GameExpectation expectation = ParseExpectation("time-limit 30");
    for (const std::string& text : c.expected) expectation.logLines.push_back({text, false});
    const GameResult result = RunGame(VELK_EXECUTABLE, copy.path(), expectation);
    EXPECT_EQ(result.exitStatus, c.exitStatus) << DescribeGameResult(result);
    EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << DescribeGameResult(result);
    // Messages must name files relative to the game, never a source path from the build.
    EXPECT_EQ(result.log.find("/src/"), std::string::npos) << "no build machine paths\n" << result.log;
}

// Each test is named after its case, e.g.
// Mistakes/ErrorText.NamesWhatToFixAndTheScriptLine/music_missing.
INSTANTIATE_TEST_SUITE_P(Mistakes, ErrorText, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

}  // namespace
