// The Lua examples of docs/graphics-api.md, each run by the real engine as the reference
// writes it, with bitmap fonts and with TrueText: an example that stops running, or that
// makes the engine warn, fails here, so the reference cannot drift from the engine.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "doc_examples.h"
#include "fixtures/fnt_fixture.h"
#include "fixtures/image_fixtures.h"
#include "fixtures/temp_dir.h"
#include "game_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = fs::path(VELK_E2E_DIR) / "../..";

bool StartsWith(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

// The names the examples use: the objects they draw, made before the example runs, and an
// exit a few frames in. An example that defines entry points replaces these; a fragment
// runs inside render().
const char* const kBefore = R"(
function boot() end
function init()
  gfx_load_font('fonts/*.fnt')
  hero = gfx_load_bitmap('gfx/hero')
  ship, bar = gfx_load_bitmap('gfx/ship.png'), gfx_load_bitmap('gfx/bar.png')
  floor, shadow = gfx_load_bitmap('gfx/floor.png'), gfx_load_bitmap('gfx/shadow.png')
  health = 0.6
end
function update(dt) end
function render() end
)";

std::string GameScript(const std::string& example) {
    const bool definesEntryPoints = StartsWith(example, "function ") || example.find("\nfunction ") != std::string::npos;
    return kBefore + (definesEntryPoints ? example : "function render()\n" + example + "end\n") +
           EndAfterFrames(4, "example ran");
}

std::string Png(int width, int height, uint32_t (*colour)(int x, int y)) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            pixels.insert(pixels.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                         static_cast<uint8_t>(c), 0xFF});
        }
    return EncodeImage(FixtureFormat::Png, width, height, 4, pixels);
}

uint32_t Grey(int, int) { return 0x808080u; }
uint32_t WhiteMiddle(int x, int) { return x >= 8 && x < 32 ? 0xFFFFFFu : 0u; }

// The files the examples name: images, the sprite sheet the reference lists, a particle
// file, bitmap fonts and TrueType faces.
void WriteAssets(const TempDir& game, const std::string& spriteSheet) {
    game.Write("data/gfx/hero.png", Png(96, 48, Grey));
    game.Write("data/gfx/hero.txt", spriteSheet);
    for (const char* name : {"ship", "bar", "floor", "shadow", "rock"})
        game.Write("data/gfx/" + std::string(name) + ".png", Png(40, 20, Grey));
    game.Write("data/gfx/rock_mask.png", Png(40, 20, WhiteMiddle));
    const fs::path demo = kRoot / "examples/demo/data";
    game.Write("data/fx/sparks.txt", ReadWholeFile(demo / "demo/sparks.txt"));
    game.Write("data/demo/star.png", ReadWholeFile(demo / "demo/star.png"));
    const FntFont font = BoxFont(12);
    for (const char* name : {"ui12", "title24"}) {
        game.Write("data/fonts/" + std::string(name) + ".fnt", FntDescription(font));
        game.Write("data/fonts/" + std::string(name) + ".png", FntPage(font, 0, 256, 64));
    }
    const std::string face = ReadWholeFile(demo / "fonts/DejaVuSans-Bold.ttf");
    for (const char* name : {"ui", "title"}) game.Write("data/fonts/" + std::string(name) + ".ttf", face);
}

TEST(GraphicsReferenceExamples, EveryExampleRunsWithoutAWarningWithEitherTextRenderer) {
    const std::string reference = ReadWholeFile(kRoot / "docs/graphics-api.md");
    const std::vector<std::string> examples = FencedBlocks(reference, "lua"), sheets = FencedBlocks(reference, "");
    ASSERT_FALSE(examples.empty()) << "the reference has Lua examples";
    ASSERT_EQ(sheets.size(), 1u) << "the one sprite sheet the reference lists, which its animation draws";

    const TempDir game;
    WriteAssets(game, sheets[0]);
    game.Write("language.txt", "en\n");
    game.Write("version.txt", "1 2026-01-01\n");
    const GameExpectation expectation = ParseExpectation("log example ran\nno-log WARNING AT\nno-log ERROR AT");
    for (const char* textRenderer : {"false", "true"}) {
        game.Write("config.cfg", std::string("create_log = true\nportable = true\ndisable_audio = true\n"
                                             "width = 320\nheight = 240\nwindow_width = 640\nwindow_height = 480\n"
                                             "true_text = ") +
                                     textRenderer + "\n");
        for (const std::string& example : examples) {
            SCOPED_TRACE("true_text = " + std::string(textRenderer) + ", the example:\n" + example);
            game.Write("data/init.lua", GameScript(example));
            const GameResult result = RunGame(VELK_EXECUTABLE, game.path(), expectation);
            EXPECT_EQ(result.exitStatus, 0) << DescribeGameResult(result);
            EXPECT_EQ(CheckLog(expectation, result.log), std::vector<std::string>{}) << DescribeGameResult(result);
        }
    }
}

}  // namespace
