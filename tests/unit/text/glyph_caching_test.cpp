// Blocks composed from kept glyphs are the blocks composed from glyphs asked of the face
// each time, bit for bit, and the face is asked once per glyph however often it is drawn.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "text/font_freetype.h"
#include "text/true_text_font.h"
#include "text/true_text_render.h"
#include "text_device_fixture.h"

namespace {

struct LookCase {
    const char* name;
    const char* layers;  // the definition's layers; empty: one plain layer
    float size;
    friend std::ostream& operator<<(std::ostream& out, const LookCase& c) { return out << c.name; }
};

// Kerned pairs (AV, Te, Yo), a wrapped second line, repeated letters, a space before "?".
const char* const kTexts[] = {"AVATAR Toy", "Yo, WAVE ?", "Te\rVA"};

class GlyphCachingTest : public TextDeviceTest, public testing::WithParamInterface<LookCase> {
protected:
    void SetUp() override {
        TextDeviceTest::SetUp();
        Start(1366, 480, true);  // with the glyph cache surface as well
        InstallDejaVu("dejavu.ttf");
        std::string definition = "font = \"fonts/dejavu.ttf\"\n";
        if (*GetParam().layers) definition += std::string("layers = [\n") + GetParam().layers + "]\n";
        dir_.Write("fonts/look.fn2", definition);
        TrueText_Init();
        ASSERT_TRUE(TrueText_Running());
    }
    void TearDown() override {
        TrueText_SetGlyphCaching(true);
        TextDeviceTest::TearDown();
    }
    // Every text laid out and drawn in one frame, each on its own row.
    std::vector<uint32_t> DrawAll() {
        BeginFrame();
        float y = 10;
        for (const char* text : kTexts) {
            TrueText_Render(text, true, "look", GetParam().size, 12, y, 0, 1, 1, 0, 0, 9, 0xFFFFFFFFu);
            TrueText_Render(text, false, "look", GetParam().size, 12, y, 0, 1, 1, 0, 0, 9, 0xFFFFFFFFu);
            y += GetParam().size * 3;
        }
        EndFrame();
        return pixels_;
    }
    // A fresh cache (blocks, glyphs and faces), so that every block is composed again.
    static void Restart() {
        TrueText_Destroy();
        TrueText_Init();
    }
};

TEST_P(GlyphCachingTest, KeptGlyphsComposeTheBlocksTheFaceGives) {
    TrueText_SetGlyphCaching(false);
    const std::vector<uint32_t> direct = DrawAll();
    int inked = 0;
    for (const uint32_t pixel : direct) inked += (pixel & 0xFFFFFF) != 0;
    ASSERT_GT(inked, 200);
    TrueText_SetGlyphCaching(true);
    Restart();
    EXPECT_EQ(DrawAll(), direct) << "glyphs met for the first time";
    // The same glyphs once more, now all kept, into blocks composed anew.
    TrueText_ResetCache();
    EXPECT_EQ(DrawAll(), direct) << "glyphs drawn from what was kept";
}

INSTANTIATE_TEST_SUITE_P(
    TrueText, GlyphCachingTest,
    testing::Values(LookCase{"Plain18", "", 18}, LookCase{"Fractional11", "", 11.5f},
                    LookCase{"ShadowOutline", "  { color = \"#80000000\" x = 2 y = 2 blur = 2 }\n"
                                              "  { color = \"#ff0000\" outline = 1.5 }\n  { }\n", 24},
                    LookCase{"Gradient", "  { color = { start = \"#ff0000\" end = \"#0000ff\" } alpha = 0.7 }\n", 30}),
    [](const testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

// Eight different texts of the same few letters, each drawn twice, at one size: the face
// is asked for each distinct glyph once; a new size is a new set of glyphs.
TEST_F(TextDeviceTest, TheFaceIsAskedOncePerGlyph) {
    Start(640, 480, true);
    InstallDejaVu("dejavu.ttf");
    TrueText_Init();
    const auto draw = [](const char* text, float size) {
        TrueText_Render(text, true, "dejavu", size, 10, 10, 0, 1, 1, 0, 0, 9, 0xFFFFFFFFu);
        TrueText_Render(text, false, "dejavu", size, 10, 10, 0, 1, 1, 0, 0, 9, 0xFFFFFFFFu);
    };
    const uint64_t before = TrueText_FreeTypeGlyphLoads();
    BeginFrame();
    for (const char* text : {"score 10", "score 21", "score 102", "score 120", "core 0", "sore 2", "s 1", "e 0 1 2"})
        for (int pass = 0; pass < 2; ++pass) draw(text, 18);
    EndFrame();
    // s c o r e, the space, 0 1 2.
    EXPECT_EQ(TrueText_FreeTypeGlyphLoads() - before, 9u);
    BeginFrame();
    draw("score 12", 20);
    EndFrame();
    EXPECT_EQ(TrueText_FreeTypeGlyphLoads() - before, 9u + 8u) << "the eight glyphs of the text at a new size";
    // Without keeping, every measuring and every drawing asks again.
    TrueText_SetGlyphCaching(false);
    const uint64_t uncached = TrueText_FreeTypeGlyphLoads();
    BeginFrame();
    draw("score 13", 20);
    EndFrame();
    TrueText_SetGlyphCaching(true);
    EXPECT_GT(TrueText_FreeTypeGlyphLoads() - uncached, 16u);
}

}  // namespace
