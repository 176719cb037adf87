/*
 * Builds a font for a name from files under "fonts/". A ".fn2" definition, when present, is read
 * over a debug font (for the name "system") or a FreeType font; otherwise a FreeType font is aimed
 * at the ".ttf" or ".otf" file. The lookup description checks the same three files in the same
 * order, so an error text names the file the loader would take.
 */
#include "text/font_definition.h"

#include "storage/storage.h"
#include "text/debug_font.h"
#include "text/font_definition_file.h"
#include "text/font_freetype.h"

namespace {

std::unique_ptr<TrueText_Font> FromDefinition(const std::string& name, const std::string& path, float size) {
    std::unique_ptr<TrueText_Font> font;
    if (name == "system")
        font = std::make_unique<TrueText_DebugFont>();
    else
        font = std::make_unique<TrueText_FreeTypeFont>();
    TrueText_ReadFontDefinition(path + ".fn2", path, size, *font);
    return font;
}

}  // namespace

std::unique_ptr<TrueText_Font> TrueText_LoadFontDefinition(const std::string& name, float size) {
    const std::string path = "fonts/" + name;
    if (FileExists(path + ".fn2")) return FromDefinition(name, path, size);
    auto font = std::make_unique<TrueText_FreeTypeFont>();
    // The ".otf" is named without a check, so when neither file exists the font names a missing
    // ".otf".
    font->faceName = FileExists(path + ".ttf") ? path + ".ttf" : path + ".otf";
    TrueText_ApplySize(*font, size);
    return font;
}

std::string TrueText_DescribeFontLookup(const std::string& name) {
    const std::string path = "fonts/" + name;
    const std::string tried[] = {path + ".fn2", path + ".ttf", path + ".otf"};
    for (const std::string& file : tried)
        if (FileExists(file)) return "font '" + name + "' (" + file + ")";
    return "font '" + name + "': none of " + tried[0] + ", " + tried[1] + ", " + tried[2] + " is there";
}
