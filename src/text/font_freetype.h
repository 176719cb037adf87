#pragma once
// The FreeType glyph source of TrueText:
// - TrueText_FreeTypeFont: measures and draws the glyphs of a ".ttf" or ".otf" face
// - TrueText_InitFreeType / TrueText_DoneFreeType: the library (fatal when it cannot start);
//   Done closes every face first
// - TrueText_GetFace: the open face of a file, loaded from storage on first use (fatal when
//   missing or unreadable); ".ttf" is appended to a name without a dot
// - TrueText_ClearFaceCache: closes every face and frees its file buffer (and the glyphs
//   kept of them)
// - TrueText_FreeTypeGlyphLoads: glyphs loaded from faces since start (tests, benchmarks)
// Each glyph FreeType gives (index, advance, coverage or stroked outline) and each kerning
// pair is kept per face and size, least recently used going first past a budget, so a
// glyph is loaded on its first use only (every time while TrueText_GlyphCaching is off).
#include <cstdint>
#include <string>

#include "text/true_text_font.h"

struct FT_FaceRec_;

void TrueText_InitFreeType();
void TrueText_DoneFreeType();
bool TrueText_FreeTypeReady();
FT_FaceRec_* TrueText_GetFace(const std::string& fileName);
void TrueText_ClearFaceCache();
uint64_t TrueText_FreeTypeGlyphLoads();

class TrueText_FreeTypeFont : public TrueText_Font {
public:
    void UpdateMetrics() override;
    TrueText_Advance GetAdvance(uint32_t character) override;
    TrueText_Glyph RenderGlyph(uint32_t character, Surface* out, float outline) override;
    float Kerning(uint32_t left, uint32_t right) override;

    uint64_t GlyphSource() const override { return serial_; }

private:
    unsigned previousGlyph_ = 0;  // for kerning; 0 = none
    FT_FaceRec_* face_ = nullptr;  // owned by the face registry; null while unsized
    uint64_t serial_ = 0;          // the face's, in glyph cache keys
    long height_ = 0;              // the size set on the face, 26.6
};
