#include "core/string_utils.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(StringUtils, Utf8ToWideKeeps260Units) {
    EXPECT_EQ(Utf8ToWide(std::string(300, 'a')).size(), 260u);
}

TEST(StringUtils, EncodeUtf8StopsBeforeACharacterThatReachesTheLimit) {
    const char32_t units[] = {U'a', 0x00E9, 0x20AC, 0};
    char out[8];
    EXPECT_EQ(EncodeUtf8(units, out, 5), 3u);
    EXPECT_STREQ(out, "a\xC3\xA9");
    EXPECT_EQ(EncodeUtf8(U"", out, 5), 0u);
    const char32_t wide[] = {0x20BB7, 0};
    EXPECT_EQ(EncodeUtf8(wide, out, 4), 0u) << "four bytes reach a limit of 4";
    EXPECT_EQ(EncodeUtf8(wide, out, 5), 4u);
}

// A character beyond U+FFFF is one unit, whole: cut to 16 bits, U+20BB7 became the Tamil
// letter U+0BB7 and U+1D400 the Hangul syllable U+D400.
TEST(StringUtils, CharactersBeyondU16AreKeptWholeBothWays) {
    const struct {
        const char* utf8;
        char32_t unit;
    } cases[] = {
        {"\xF0\xA0\xAE\xB7", 0x20BB7},     // the "yoshi" of Japanese names
        {"\xF0\x9D\x90\x80", 0x1D400},     // mathematical bold capital A
        {"\xF0\x9F\x98\x80", 0x1F600},     // an emoji
        {"\xF4\x8F\xBF\xBF", 0x10FFFF},    // the last code point
        {"\xEF\xBF\xBF", 0xFFFF},
    };
    for (const auto& c : cases) {
        char32_t units[4];
        ASSERT_EQ(DecodeUtf8(c.utf8, units, 3), 1u) << c.utf8;
        EXPECT_EQ(units[0], c.unit) << c.utf8;
        char back[8];
        EXPECT_EQ(EncodeUtf8(units, back, sizeof back), std::strlen(c.utf8));
        EXPECT_STREQ(back, c.utf8);
    }
    EXPECT_EQ(WideToUtf8(Utf8ToWide("a\xF0\xA0\xAE\xB7" "b")), "a\xF0\xA0\xAE\xB7" "b");
    EXPECT_EQ(Utf8ToWide("\xF0\xA0\xAE\xB7").size(), 1u) << "one unit toward every limit";
    // Five-byte forms are no characters: written back as the replacement character.
    char32_t units[4];
    ASSERT_EQ(DecodeUtf8("\xF8\x88\x80\x80\x80", units, 3), 1u);
    EXPECT_EQ(units[0], 0x200000u);
    EXPECT_EQ(WideToUtf8(WideString(units, 1)), "\xEF\xBF\xBD");
}

TEST(StringUtils, DecodeUtf8SkipsBrokenSequencesAndResumesAtTheBreak) {
    char32_t out[16];
    // e-acute, a lead byte cut short by "x", a lone continuation byte, the euro sign.
    EXPECT_EQ(DecodeUtf8("\xC3\xA9\xE2x\x85\xE2\x82\xAC", out, 15), 4u);
    EXPECT_EQ(out[0], 0x00E9);
    EXPECT_EQ(out[1], U'x');
    EXPECT_EQ(out[2], 0x05);
    EXPECT_EQ(out[3], 0x20AC);
    EXPECT_EQ(DecodeUtf8("\xE2\x82", out, 15), 0u);  // truncated at the terminator
}

TEST(StringUtils, Utf8PrefixLengthIsWhatDecodingReads) {
    const struct {
        const char* text;
        std::size_t limit, bytes;
    } cases[] = {
        {"abc", 2, 2},
        {"abc", 5, 3},                                // the whole text
        {"\xC3\xA9\xE2\x82\xAC!", 2, 5},              // e-acute and the euro sign
        {"\xE2x\xC3\xA9", 1, 2},                      // the cut sequence is read, yields nothing
        {"\xE2x\xC3\xA9", 2, 4},
        {"\xF0\xA0\xAE\xB7x", 1, 4},              // a character beyond U+FFFF is one unit
        {"", 3, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8PrefixLength(c.text, c.limit), c.bytes) << c.text << " " << c.limit;
        char32_t all[16], prefix[16];
        EXPECT_EQ(DecodeUtf8(std::string(c.text, c.bytes).c_str(), prefix, 15), DecodeUtf8(c.text, all, c.limit));
    }
}

TEST(StringUtils, TrimAndSplit) {
    std::string text = "  en\r\n";
    TrimLeft(kBlanks, text);
    EXPECT_EQ(text, "en\r\n");
    TrimRight(kBlanks, text);
    EXPECT_EQ(text, "en");
    std::string blanks = " \t ";
    TrimRight(kBlanks, blanks);
    EXPECT_EQ(blanks, "");

    EXPECT_EQ(SplitString("12  2024-01-05\n", " \n"), (std::vector<std::string>{"12", "2024-01-05"}));
    EXPECT_TRUE(SplitString("", " \n").empty());
}

// The words of data files and blend names: case-blind for ASCII letters only.
TEST(StringUtils, SameWord) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"Green", "green", true},   {"ALPHA", "alpha", true},  {"", "", true},
        {"gree", "green", false},   {"green", "gree", false},  {"gr_en", "grEen", false},
        {"\xC9", "\xE9", false},    {nullptr, "green", false}, {"green", nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SameWord(c.a, c.b), c.same) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
}

TEST(StringUtils, NumbersAndColours) {
    EXPECT_EQ(StringToUnsigned("abc"), 0u);
    EXPECT_EQ(StringToUnsigned("42 x"), 42u);
    EXPECT_EQ(IntToString(-7), "-7");
    EXPECT_EQ(PackARGB(1, 0.5f, 0, 2), 0xFFFF7F00u);

    float x = 1, y = 0;
    RotatePoint(x, y, 3.14159265f / 2);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, -1, 1e-6);
}
