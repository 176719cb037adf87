#pragma once
// Sprite-sheet text: one sprite a line ("name x y width height pivotX pivotY"), and
// "@scale factor" lines (a positive factor); other lines are ignored.
#include <string_view>

struct Texture;

// Replaces the texture's sprites (in file order) and takes the sheet's scale.
void ParseSpriteSheet(Texture* texture, std::string_view text);
// In dev_mode, once per sheet and sprite: sprites that reach outside the image, which
// draw what lies beyond its edge.
void WarnOfSpritesOutsideImage(const Texture& texture, std::string_view sheetName);
