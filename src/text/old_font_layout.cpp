/*
 * Breaks a run of character units into lines of placed glyphs for a bitmap font, measures the
 * lines, then shifts the glyphs by the alignment flags. Breaker walks the units once, placing each
 * glyph at a pen position and remembering the last break opportunity (after a space, or before a
 * unit when asianWrapping). When a glyph would pass the width limit, Breaker rolls the glyph count
 * back to that break and lays the units out again on a new line. LayOutOldText then measures width
 * and height from the finished lines, and Align moves each line sideways and the whole block up or
 * down. Positions are font pixels; box sizes arrive in drawing pixels and are divided by scale.
 */
#include "text/old_font_layout.h"

#include <algorithm>
#include <cmath>

#include "text/font_description.h"
#include "text/text_align.h"

namespace {

constexpr float kUnlimited = 100000.0f;

// A space followed by one of these marks is not a break opportunity, so "Hi !" never leaves the
// "!" alone at the start of a line.
bool NoBreakBeforeAfterSpace(char32_t next) { return next == U'!' || next == U'?' || next == U':' || next == U';'; }

// No break is allowed after the three listed previous units or before the twelve listed units;
// anywhere else a break may come before the unit.
bool AsianBreakBefore(char32_t previous, char32_t unit) {
    if (previous == 0x300C || previous == 0xFF08 || previous == 0x4E00) return false;
    switch (unit) {
        case 0xFF0C: case 0xFF1F: case 0xFF01: case 0x002E: case 0x2025: case 0x2026:
        case 0x3001: case 0x3002: case 0x300D: case 0xFF1A: case 0xFF1B: case 0xFF09:
            return false;
        default:
            return true;
    }
}

// Halves away from zero.
float Nearest(float value) { return std::round(value); }

// Whole line steps that fit in the height, at least 1 and at most kMaxLines; the 0.01 lifts a
// quotient such as 2.999 to 3. Example: height 60, step 20 gives 3.01, so 3 lines.
int LineLimit(float heightLimit, float lineStep) {
    const float lines = std::max(heightLimit / lineStep, 1.0f) + 0.01f;
    return lines < OldTextLayout::kMaxLines ? static_cast<int>(lines) : OldTextLayout::kMaxLines;
}

class Breaker {
public:
    Breaker(const FontDescription& font, float scale, const OldTextRequest& request, OldTextLayout& out)
        : s_(font.settings), font_(font), request_(request), out_(out) {
        // A box of 0 or less means unlimited; dividing by scale turns drawing pixels into font
        // pixels, so a 200-pixel box at scale 2 gives 100.
        widthLimit_ = request.boxWidth > 0 ? request.boxWidth / scale : kUnlimited;
        const float heightLimit = request.boxHeight > 0 ? request.boxHeight / scale : kUnlimited;
        lineStep_ = s_.size + s_.lineSpacing;
        // A NaN quotient gives one line; passed to LineLimit, the failed comparison would give
        // kMaxLines.
        maxLines_ = std::isnan(heightLimit / lineStep_) ? 1 : LineLimit(heightLimit, lineStep_);
    }

    void Run() {
        out_.glyphCount = 0;
        out_.lineCount = 0;
        lineFeeds_ = 0;
        if (request_.unitCount == 0) return;
        out_.lineStarts[0] = 0;
        out_.lineCount = 1;
        // The first line's y, e.g. size 20 gives floor(15.0) = 15.
        y_ = std::floor(s_.size * 0.7f + 1.0f);
        int i = 0;
        // Step may return a unit before i + 1 when a wrap backs up to a break, and -1 once the
        // line or glyph limit is hit.
        while (i < request_.unitCount && (i = Step(i)) >= 0) {
        }
    }

    int lineFeeds() const { return lineFeeds_; }
    float lineStep() const { return lineStep_; }
    float widthLimit() const { return widthLimit_; }

private:
    // The next unit to lay out, or -1 when the layout ends here.
    int Step(int i) {
        const char32_t unit = request_.units[i];
        if (unit == 10) {
            // A line feed moves down by paragraphSpacing more than a wrap; lineFeeds_ counts them
            // for the measured height.
            if (!NewLine(i + 1, y_ + lineStep_ + s_.paragraphSpacing)) return -1;
            ++lineFeeds_;
            return i + 1;
        }
        if (unit == 32) {
            const bool protectedSpace = i + 1 < request_.unitCount && NoBreakBeforeAfterSpace(request_.units[i + 1]);
            // The break restarts after the space, so a wrapped line does not begin with the
            // space's width; breakGlyphs_ keeps the glyphs placed so far.
            if (!protectedSpace) MarkBreak(i + 1);
            pen_ += s_.spaceLength + s_.characterSpacing;
            return i + 1;
        }
        // Requiring i > lineFirstUnit_ keeps a break from being marked at the line's own first
        // unit, which would restart at the same unit.
        if (request_.asianWrapping && i > lineFirstUnit_ && AsianBreakBefore(request_.units[i - 1], unit)) MarkBreak(i);
        const auto found = font_.characters.find(unit);
        // Units the font has no glyph for are skipped and take no width.
        if (found == font_.characters.end()) return i + 1;
        const OldGlyph& glyph = font_.glyphs[static_cast<std::size_t>(found->second)];
        const bool lineHasGlyphs = out_.glyphCount > out_.lineStarts[out_.lineCount - 1];
        // On a wrap, glyphs placed after the break are dropped and laid out again on the new line.
        // Example: "ab cd" where "d" overflows: the break after the space kept 2 glyphs, so the
        // count goes back to 2 and the new line starts at "c".
        if (pen_ + glyph.advance > widthLimit_ && (breakUnit_ > lineFirstUnit_ || lineHasGlyphs)) {
            // Back to the last break opportunity, or to this glyph when the line has none;
            // a glyph wider than the box alone on its line stays there.
            const int restart = breakUnit_ > lineFirstUnit_ ? breakUnit_ : i;
            if (breakUnit_ > lineFirstUnit_) out_.glyphCount = breakGlyphs_;
            return NewLine(restart, y_ + lineStep_) ? restart : -1;
        }
        // At kMaxGlyphs the rest of the text is dropped.
        if (out_.glyphCount == OldTextLayout::kMaxGlyphs) return -1;
        out_.glyphs[static_cast<std::size_t>(out_.glyphCount++)] = {pen_, y_, request_.color, &glyph};
        pen_ += glyph.advance + s_.characterSpacing;
        return i + 1;
    }

    void MarkBreak(int restartUnit) {
        breakUnit_ = restartUnit;
        breakGlyphs_ = out_.glyphCount;
    }

    bool NewLine(int firstUnit, float y) {
        // At maxLines_ no line is added and the layout ends, dropping the remaining units.
        if (out_.lineCount >= maxLines_) return false;
        out_.lineStarts[static_cast<std::size_t>(out_.lineCount++)] = out_.glyphCount;
        y_ = y;
        pen_ = 0;
        lineFirstUnit_ = firstUnit;
        breakUnit_ = -1;
        return true;
    }

    const OldFontSettings& s_;
    const FontDescription& font_;
    const OldTextRequest& request_;
    OldTextLayout& out_;
    float widthLimit_ = kUnlimited;
    float lineStep_ = 0;
    int maxLines_ = 1;
    float y_ = 0, pen_ = 0;
    int lineFirstUnit_ = 0;
    int breakUnit_ = -1, breakGlyphs_ = 0;
    int lineFeeds_ = 0;
};

// One past the line's last glyph; the last line ends at glyphCount.
int LineEnd(const OldTextLayout& out, int line) {
    return line + 1 < out.lineCount ? out.lineStarts[static_cast<std::size_t>(line + 1)] : out.glyphCount;
}

// Where a line's last glyph ends; 0 for a line without glyphs.
float LineRight(const OldTextLayout& out, int line) {
    const int end = LineEnd(out, line);
    if (end == out.lineStarts[static_cast<std::size_t>(line)]) return 0;
    const PlacedGlyph& last = out.glyphs[static_cast<std::size_t>(end - 1)];
    return last.x + last.glyph->advance;
}

// The offsets are subtracted, so a positive dx moves glyphs left.
void MoveGlyphs(OldTextLayout& out, int first, int end, float dx, float dy) {
    for (int g = first; g < end; ++g) {
        out.glyphs[static_cast<std::size_t>(g)].x -= dx;
        out.glyphs[static_cast<std::size_t>(g)].y -= dy;
    }
}

// The group's flag, or the fallback when the group is empty.
int Group(int flags, int mask, int fallback) { return (flags & mask) ? (flags & mask) : fallback; }

// One of three offsets by the block flags, with the same precedence as the line flags:
// right (bottom) first, then centre, else left (top).
float ByBlock(int block, int right, int center, float whenLeft, float whenCenter, float whenRight) {
    return (block & right) ? whenRight : (block & center) ? whenCenter : whenLeft;
}

// Flag groups: bits 0x7 line horizontal, 0x38 line vertical, 0x1C0 block horizontal, 0xE00 block
// vertical. An empty block group takes the line's flag moved six bits up.
void Align(OldTextLayout& out, int flags, float W, float A) {
    const int line = Group(flags, 0x7, kAlignLeft);
    const int vertical = Group(flags, 0x38, kAlignTop);
    const int block = Group(flags, 0x1C0, line << 6);
    const int blockVertical = Group(flags, 0xE00, vertical << 6);
    const float X = out.measuredHeight;
    for (int l = 0; l < out.lineCount; ++l) {
        const float R = LineRight(out, l);
        float dx = 0;
        // Example, centre line in a left block, W 100, line right edge 60: dx = 30 - 50 = -20, so
        // the line moves right to span 20..80.
        if (line & kAlignRight)
            dx = R + ByBlock(block, kAlignBlockRight, kAlignBlockCenter, -W, -W / 2, 0);
        else if (line & kAlignCenter)
            dx = R * 0.5f + ByBlock(block, kAlignBlockRight, kAlignBlockCenter, -W / 2, 0, W / 2);
        else
            dx = ByBlock(block, kAlignBlockRight, kAlignBlockCenter, 0, W / 2, W);
        // Rounding puts each line on whole pixels.
        MoveGlyphs(out, out.lineStarts[static_cast<std::size_t>(l)], LineEnd(out, l), Nearest(dx), 0);
    }
    float down = 0;
    if (vertical & kAlignBottom)
        down = -X + ByBlock(blockVertical, kAlignBlockBottom, kAlignBlockVCenter, A, A / 2, 0);
    else if (vertical & kAlignVCenter)
        down = -X / 2 + ByBlock(blockVertical, kAlignBlockBottom, kAlignBlockVCenter, A / 2, 0, -A / 2);
    else
        down = ByBlock(blockVertical, kAlignBlockBottom, kAlignBlockVCenter, 0, -A / 2, -A);
    // Passing -Nearest(down) adds down to each y. Example: bottom line, top block, box height A
    // 100, text height X 40: down = 60, so the text sits at the box bottom.
    MoveGlyphs(out, 0, out.glyphCount, 0, -Nearest(down));
}

}  // namespace

void LayOutOldText(const FontDescription& font, float scale, const OldTextRequest& request, OldTextLayout& out) {
    Breaker breaker(font, scale, request, out);
    breaker.Run();
    float widest = 0;
    for (int l = 0; l < out.lineCount; ++l) widest = std::max(widest, LineRight(out, l));
    const OldFontSettings& s = font.settings;
    out.measuredWidth = widest;
    // Example: size 20, lineSpacing 4, paragraphSpacing 6, 3 lines with 1 line feed: 6 + 24 * 2 +
    // 20 = 74.
    out.measuredHeight = out.lineCount == 0 ? 0
                                            : s.paragraphSpacing * breaker.lineFeeds() +
                                                  breaker.lineStep() * (out.lineCount - 1) + s.size;
    // kAlignSkip keeps the measured layout unaligned.
    if (request.flags & kAlignSkip) return;
    // With const width and a box, lines align inside the box width rather than the widest line.
    const bool constWidth = (request.flags & kAlignConstWidth) && request.boxWidth > 0;
    const bool constHeight = (request.flags & kAlignConstHeight) && request.boxHeight > 0;
    const float W = constWidth ? breaker.widthLimit() : widest;
    const float A = constHeight ? request.boxHeight / scale : out.measuredHeight;
    Align(out, request.flags, W, A);
}
