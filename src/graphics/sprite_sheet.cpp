/*
 * Reads sprite-sheet text into a texture's sprite list and, in dev mode, reports sprites that
 * reach past the image. Each line is tried first as a sprite of seven fields and then as an
 * "@scale" line. A sprite line that fails partway is dropped.
 */
#include "graphics/sprite_sheet.h"

#include <cstdint>
#include <sstream>
#include <string>

#include "core/config.h"
#include "core/log.h"
#include "core/warned_once.h"
#include "graphics/texture.h"

namespace {

bool InsideImage(const Sprite& sprite, const Texture& texture) {
    // Wide sums: a file's numbers may be near the int limits.
    const int64_t right = int64_t{sprite.x} + sprite.width, bottom = int64_t{sprite.y} + sprite.height;
    return sprite.x >= 0 && sprite.y >= 0 && sprite.width >= 0 && sprite.height >= 0 && right <= texture.imageWidth &&
           bottom <= texture.imageHeight;
}

}  // namespace

void ParseSpriteSheet(Texture* texture, std::string_view text) {
    // The index is cleared with the list; nothing here fills it again.
    texture->sprites.clear();
    texture->spriteIndex.clear();
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        Sprite sprite;
        // Words after pivotY are ignored; a line that fails at any of the seven fields is tried as
        // "@scale".
        if (in >> sprite.name >> sprite.x >> sprite.y >> sprite.width >> sprite.height >> sprite.pivotX >> sprite.pivotY) {
            texture->sprites.push_back(std::move(sprite));
            continue;
        }
        std::istringstream again(line);
        std::string word;
        float scale = 0;
        // Sizes are divided by the scale: one that is not positive is a malformed line.
        if (again >> word && word == "@scale" && again >> scale && scale > 0) texture->scale = scale;
    }
}

void WarnOfSpritesOutsideImage(const Texture& texture, std::string_view sheetName) {
    if (!g_config.dev_mode) return;
    // Static: remembers warnings for the program's whole run, keyed by sheet name, a newline and
    // sprite name, across all sheets.
    static WarnedOnce warned;
    for (const Sprite& sprite : texture.sprites)
        if (!InsideImage(sprite, texture) && warned.first(std::string(sheetName) + "\n" + sprite.name))
            VELK_WARNING("Sprite sheet %.*s: sprite \"%s\" (%d %d %d %d) lies outside its image of %d x %d pixels",
                         static_cast<int>(sheetName.size()), sheetName.data(), sprite.name.c_str(), sprite.x, sprite.y,
                         sprite.width, sprite.height, texture.imageWidth, texture.imageHeight);
}
