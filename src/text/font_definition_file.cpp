/*
 * Fills a font the caller already made from one ".fn2" file: the face name, the size scaled by
 * "font_scale", the clip and spacing lengths parsed as sizes, and the drawing layers. As each
 * layer is read, its offset, blur and outline widen the font's layer extent, measured at the font
 * size just set. Non-finite numbers fall back to their defaults, and alpha and outline are
 * clamped.
 */
#include "text/font_definition_file.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "core/string_utils.h"
#include "formats/vstore.h"
#include "storage/storage.h"
#include "text/text_words.h"

namespace {

// Wider outlines than this are drawn at this width.
constexpr float kOutlineLimit = 64.0f;

float FiniteOr(float value, float fallback) {
    return std::isfinite(value) ? value : fallback;
}

TrueText_Size SizeOf(const VStoreNode& node, const char* key, const char* fallback) {
    return TrueText_ParseSize(node.GetStringOr(key, fallback));
}

bool EndsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

// A plain "color" string gives mode 1. A "color" child gives a gradient (mode 2) whose missing
// ends are white. With neither, the mode stays as the layer starts.
TrueText_Layer ReadLayer(const VStoreNode& node) {
    TrueText_Layer layer;
    std::string color;
    if (node.GetString("color", color)) {
        layer.colorMode = 1;
        layer.color = ParseTextColor(color);
    } else if (const VStoreNode* gradient = node.GetChild("color")) {
        layer.colorMode = 2;
        layer.color = ParseTextColor(gradient->GetStringOr("start", "#ffffff"));
        layer.endColor = ParseTextColor(gradient->GetStringOr("end", "#ffffff"));
    }
    layer.x = SizeOf(node, "x", "0");
    layer.y = SizeOf(node, "y", "0");
    layer.blur = SizeOf(node, "blur", "0");
    layer.alpha = std::clamp(FiniteOr(node.GetFloatOr("alpha", 1.0f), 1.0f), 0.0f, 1.0f);
    // For example, an outline of -3 becomes 0, 100 becomes 64, and NaN becomes 0.
    layer.outline = std::clamp(FiniteOr(node.GetFloatOr("outline", 0.0f), 0.0f), 0.0f, kOutlineLimit);
    return layer;
}

// An outline reaches as far past the glyph as its drawn border, so it widens the block
// as a blur does instead of being cut off at the block's edge.
void GrowExtent(TrueText_Extent& extent, const TrueText_Layer& layer, float fontSize) {
    const float x = TrueText_SizeToPixels(layer.x, fontSize);
    const float y = TrueText_SizeToPixels(layer.y, fontSize);
    // Example: a blur of 2 pixels and an outline of 1.5 give a spread of 2 + 2 = 4, so a layer at
    // x = 3 stretches the extent to at least -1..7.
    const float spread = TrueText_SizeToPixels(layer.blur, fontSize) + std::ceil(layer.outline);
    extent.minX = std::min(extent.minX, x - spread);
    extent.maxX = std::max(extent.maxX, x + spread);
    extent.minY = std::min(extent.minY, y - spread);
    extent.maxY = std::max(extent.maxY, y + spread);
}

}  // namespace

void TrueText_ReadFontDefinition(const std::string& file, const std::string& defaultFace, float size,
                                 TrueText_Font& font) {
    int32_t length = 0;
    const FileData data = LoadFile(file, &length, true);
    VStoreNode root;
    // A negative length is read as an empty file.
    root.Parse(data.get(), static_cast<std::size_t>(std::max(length, 0)), file.c_str());
    const std::string face = root.GetStringOr("font", defaultFace);
    // No font class reads glyphs from an image.
    if (EndsWith(ToLower(face), ".png")) VELK_ERROR("TrueText: %s names an image font (%s)", file.c_str(), face.c_str());
    font.faceName = face;
    // The size must be set before the layers, whose extent is measured at it; e.g. scale 1.5 at
    // size 20 gives 30 before clamping.
    font.size = TrueText_ClampFontSize(FiniteOr(root.GetFloatOr("font_scale", 1.0f), 1.0f) * size);
    font.clipTop = SizeOf(root, "clip_top", "0");
    font.clipRight = SizeOf(root, "clip_right", "0");
    font.clipBottom = SizeOf(root, "clip_bottom", "0");
    font.clipLeft = SizeOf(root, "clip_left", "0");
    font.wordSpacing = SizeOf(root, "word_spacing", "0");
    font.letterSpacing = SizeOf(root, "letter_spacing", "0");
    font.lineSpacing = SizeOf(root, "line_spacing", "0");
    font.paragraphSpacing = SizeOf(root, "paragraph_spacing", "0.5em");
    if (const VStoreNode* layers = root.GetChild("layers")) {
        // The layers are replaced only when the file has a "layers" node, and they are read in the
        // order that node lists them.
        font.layers.clear();
        for (const auto& [key, node] : layers->Children()) {
            font.layers.push_back(ReadLayer(*node));
            GrowExtent(font.layerExtent, font.layers.back(), font.size);
        }
    }
}
