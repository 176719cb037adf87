#pragma once
// One ".fn2" font definition read into a font of the caller's class:
// - TrueText_ReadFontDefinition: the face (`defaultFace` when the file names none), the
//   size for the requested one, the definition lengths and the layers; fatal when the
//   file is missing or names an image font
#include <string>

#include "text/true_text_font.h"

void TrueText_ReadFontDefinition(const std::string& file, const std::string& defaultFace, float size,
                                 TrueText_Font& font);
