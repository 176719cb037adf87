// Font names with sizes, alignment and colour words, and definition lengths.
#include <gtest/gtest.h>

#include <cmath>

#include "core/config.h"
#include "graphics/render_backend.h"
#include "text/text_words.h"
#include "text/true_text_font.h"

namespace {

// Resets the configuration and render globals both before and after each test, so that true_text
// and the chosen backend do not carry over into other tests.
class TextWordsTest : public testing::Test {
protected:
    void SetUp() override {
        InitConfigDefaults();
        InitRenderGlobals();
        g_config.true_text = true;
    }
    void TearDown() override {
        InitConfigDefaults();
        InitRenderGlobals();
    }
};

// Trailing digits, with or without a space before them, become the size. A name made only of
// digits stays the name, with size 10. No digits gives size 0, and an overlong digit run clamps to
// kFontSizeLimit.
TEST_F(TextWordsTest, SplitFontSize) {
    struct Case {
        const char* text;
        const char* name;
        float size;
    };
    const Case cases[] = {
        {"arial12", "arial", 12}, {"arial 12", "arial", 12},  {"arial", "arial", 0},
        {"12", "12", 10},         {"big font 7", "big font", 7}, {"f99999999999999999999", "f", kFontSizeLimit},
    };
    for (const Case& c : cases) {
        std::string name = "untouched";
        float size = -1;
        SplitFontSize(c.text, name, size);
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(size, c.size) << c.text;
    }
}

// With true_text off, both outputs keep what they held before the call.
TEST_F(TextWordsTest, SplitFontSizeDoesNothingWithoutTrueText) {
    g_config.true_text = false;
    std::string name = "kept";
    float size = 3;
    SplitFontSize("arial12", name, size);
    EXPECT_EQ(name, "kept");
    EXPECT_EQ(size, 3);
}

TEST_F(TextWordsTest, ParseAlignment) {
    // Words are case-insensitive and may be separated by commas, semicolons or spaces. Left is 0x1
    // and VCenter 0x20, giving 0x21; the unknown word "centre" adds nothing.
    EXPECT_EQ(ParseAlignment("Left, VCenter"), 0x21u);
    EXPECT_EQ(ParseAlignment("centre"), 0u);
    EXPECT_EQ(ParseAlignment("right;bottom block_center const_size"), 0x2u | 0x10u | 0x100u | 0x3000u);
    // Only the first 59 characters count.
    EXPECT_EQ(ParseAlignment(std::string(58, ' ') + "left"), 0u);
    EXPECT_EQ(ParseAlignment(std::string(55, ' ') + "left"), 0x1u);
}

// The default backend yields ARGB and adds an alpha of FF when six digits are given; an empty
// string gives opaque black. The OpenGL backend swaps red and blue, so 0x80112233 becomes
// 0x80332211.
TEST_F(TextWordsTest, ParseTextColorOnBothBackEnds) {
    EXPECT_EQ(ParseTextColor("#ff0000"), 0xFFFF0000u);
    EXPECT_EQ(ParseTextColor("ff0000"), 0xFFFF0000u);
    EXPECT_EQ(ParseTextColor("#80ff0000"), 0x80FF0000u);
    EXPECT_EQ(ParseTextColor(""), 0xFF000000u);
    UseBackend(OpenGLBackend());
    EXPECT_EQ(ParseTextColor("#ff0000"), 0xFF0000FFu);
    EXPECT_EQ(ParseTextColor("ff0000"), 0xFF0000FFu);
    EXPECT_EQ(ParseTextColor("#80112233"), 0x80332211u);
}

// A window height of 1536 over a virtual height of 768 gives a factor of 2, so "4dp" is 8 pixels.
// Non-finite input gives 0, and huge values clamp to ±kTextLengthLimit.
TEST_F(TextWordsTest, SizesInPixels) {
    g_renderer.windowHeight = 1536;
    g_renderer.virtualHeight = 768;
    struct Case {
        const char* text;
        float fontSize;
        float pixels;
    };
    const Case cases[] = {
        {"1.5em", 20, 41.67f}, {"4dp", 0, 8},      {"12abc", 0, 12}, {"12", 0, 12},     {"7px \t", 0, 7},
        {"em", 0, 0},          {"2Em", 0, 2},      {"", 0, 0},       {"nan", 0, 0},     {"inf", 0, 0},
        {"-infdp", 0, 0},      {"nanem", 12, 0},   {"1e30", 0, kTextLengthLimit},
        {"-1e30px", 0, -kTextLengthLimit},         {"1e30em", 1000, kTextLengthLimit},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(TrueText_SizeToPixels(TrueText_ParseSize(c.text), c.fontSize), c.pixels, 0.005f) << c.text;
    EXPECT_EQ(TrueText_ParseSize("3dp").unit, kUnitDp);
    EXPECT_EQ(TrueText_ParseSize("dp").unit, kUnitPx) << "shorter than three characters";
}

// NaN and negative sizes become 0, values above the limit become kFontSizeLimit, and ordinary
// values pass through unchanged.
TEST_F(TextWordsTest, FontSizesAreFiniteAndBounded) {
    EXPECT_EQ(TrueText_ClampFontSize(std::nanf("")), 0.0f);
    EXPECT_EQ(TrueText_ClampFontSize(-5.0f), 0.0f);
    EXPECT_EQ(TrueText_ClampFontSize(1e30f), kFontSizeLimit);
    EXPECT_EQ(TrueText_ClampFontSize(18.5f), 18.5f);
}

}  // namespace
