/*
 * Measures and draws a text component through one of two backends, chosen by g_config.true_text:
 * TrueText, with the font split into face and size, or the older bitmap renderer. Setup reads
 * font, alignment, box and text, and scales the font size and box by the global font scale. layout
 * turns the current text into width and height in the component's unscaled units. It runs on
 * prepare and after each script change to the text, font or maximum width. prerender calls the
 * TrueText path in layout-only mode, and render draws inside the component's render bracket.
 */
#include "script/components/text_component.h"

#include <algorithm>
#include <cmath>

#include "core/config.h"
#include "core/log_context.h"
#include "core/string_utils.h"
#include "script/lua_arguments.h"
#include "script/lua_base.h"
#include "text/text_placement.h"
#include "text/text_renderer.h"
#include "text/text_words.h"
#include "text/true_text_layout.h"
#include "text/true_text_render.h"

namespace {

// Near-zero scales would blow the measured size up.
constexpr float kSmallestScale = 1e-4f;

// For a font that cannot be loaded: which component asked for it.
std::string DescribeTextComponent(const void* subject) {
    // subject is the component that layout and renderTrueText hand to LogSubject.
    const auto& component = *static_cast<const TextComponent*>(subject);
    return std::string(TextComponent::kClassName) + " '" + component.id + "' (font \"" + component.font + "\")";
}

}  // namespace

const MethodEntry<TextComponent> TextComponent::methods[] = {
    {"set_align", &TextComponent::luaSetAlign},
    {"set_text", &TextComponent::luaSetText},
    {"text", &TextComponent::luaText},
    {"font", &TextComponent::luaFont},
    {"set_font", &TextComponent::luaSetFont},
    {"set_max_width", &TextComponent::luaSetMaxWidth},
    {nullptr, nullptr},
};

std::string ScaleTextComponentFontName(const std::string& name, float factor) {
    // Scans back from the end over decimal digits: for "system12" the scan stops at 6, leaving
    // "12" as the size.
    std::size_t digits = name.size();
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    if (digits == 0) return name;
    // Sizes beyond any font saturate before they could overflow.
    double size = 0;
    for (std::size_t i = digits; i < name.size(); ++i) size = std::min(size * 10 + (name[i] - '0'), 1e6);
    // Truncated, not rounded: "system13" at 1.5 gives 19.5 and becomes "system19". The result is
    // clamped to 0 through 1e7, so a negative factor gives size 0.
    const double scaled = std::trunc(size * factor);
    return name.substr(0, digits) + std::to_string(static_cast<long>(std::clamp(scaled, 0.0, 1e7)));
}

void TextComponent::registerMethods(lua_State* L) {
    VisualComponent::registerMethods(L);
    LuaBinder<TextComponent>::registerMethods(L);
}

void TextComponent::setup(lua_State* L) {
    VisualComponent::setup(L);
    const float scale = GlobalFontScale();
    if (const char* name = LuaTableGetString(L, kSetupKeys["font"])) font = name;
    // The default name too: "system12" is "system18" at 1.5.
    if (scale < 0.9f || scale > 1.1f) font = ScaleTextComponentFontName(font, scale);
    if (const char* words = LuaTableGetString(L, kSetupKeys["align"])) align = ParseAlignment(words);
    if (LuaTableIsNumber(L, kSetupKeys["max_width"]))
        maxWidth = static_cast<float>(LuaTableGetNumber(L, kSetupKeys["max_width"])) * scale;
    if (LuaTableIsNumber(L, kSetupKeys["max_height"]))
        maxHeight = static_cast<float>(LuaTableGetNumber(L, kSetupKeys["max_height"])) * scale;
    if (const char* value = LuaTableGetString(L, kSetupKeys["text"])) text = value;
}

float TextComponent::measureScale() const {
    const float s = std::fabs(effectiveTransform().scale_x);
    return s > kSmallestScale && std::isfinite(s) ? s : 1.0f;
}

void TextComponent::prepare() {
    VisualComponent::prepare();
    layout();
}

void TextComponent::layout() {
    centerX = centerY = 0;
    if (g_config.true_text) {
        const LogSubject asking(DescribeTextComponent, this);
        std::string face;
        float size = 0;
        SplitFontSize(font, face, size);
        // Measured at the on-screen size, then divided back. At scale 2, a 12 pixel font is
        // measured at 24, and a 200 wide result gives width 100.
        const float s = measureScale();
        float w = 0, h = 0;
        TrueText_TextSize(text.c_str(), w, h, face, size * s, maxWidth * s, maxHeight * s, align);
        width = w / s;
        height = h / s;
        return;
    }
    TextRenderer& renderer = GetTextRenderer();
    // The box limits are put into width and height before the measuring call; a font that cannot
    // be selected gives 0 by 0.
    width = maxWidth;
    height = maxHeight;
    if (renderer.SelectFont(font, 0)) {
        OldFont_MeasureText(text.c_str(), width, height, static_cast<int>(align));
    } else {
        width = height = 0;
    }
    // Divided by the global font scale, which setup applied to the box and, outside 0.9 to 1.1, to
    // the font size.
    width /= GlobalFontScale();
    height /= GlobalFontScale();
}

void TextComponent::renderTrueText(bool layoutOnly) {
    const LogSubject asking(DescribeTextComponent, this);
    std::string face;
    float size = 0;
    SplitFontSize(font, face, size);
    const Transform t = effectiveTransform();
    // The letterbox factor found here multiplies both the font size and the box below.
    const TextPoint at = LetterboxTextPoint(t.x, t.y, true);
    // Unlike measuring, drawing takes the scale as it is: at 0 the text vanishes.
    const float s = std::isfinite(t.scale_x) ? std::fabs(t.scale_x) * at.factor : 0.0f;
    const uint32_t colour = PackARGB(color[0], color[1], color[2], effectiveAlpha());
    TrueText_Render(text.c_str(), layoutOnly, face, size * s, at.x, at.y, t.angle, 1, 1, maxWidth * s, maxHeight * s,
                    align, colour);
}

void TextComponent::renderBitmapText() {
    TextRenderer& renderer = GetTextRenderer();
    if (!renderer.SelectFont(font, 0)) return;
    const Transform t = effectiveTransform();
    const TextPoint at = LetterboxTextPoint(t.x, t.y, false);
    renderer.x = at.x;
    renderer.y = at.y;
    renderer.angle = t.angle;
    // Each axis is set separately: the global font scale is divided out, as layout does, and the
    // letterbox factor for that axis is applied.
    renderer.scaleX = t.scale_x / GlobalFontScale() * at.factor;
    renderer.scaleY = t.scale_y / GlobalFontScale() * at.factorY;
    const uint32_t colour = PackARGB(color[0], color[1], color[2], effectiveAlpha());
    OldFont_RenderText(text.c_str(), colour, 0, 0, maxWidth, maxHeight, static_cast<int>(align));
}

void TextComponent::prerender() {
    updateAbsoluteValues();
    // Called whatever true_text is set to.
    renderTrueText(true);
}

void TextComponent::render() {
    // The transform again: a scene that did not prerender left it as it was.
    updateAbsoluteValues();
    beginRender();
    if (g_config.true_text)
        renderTrueText(false);
    else
        renderBitmapText();
    endRender();
}

int TextComponent::luaSetAlign(lua_State* L) {
    // Does not call layout, so width and height stay as last measured until the next prepare or
    // other change.
    align = ParseAlignment(LuaArgString(L));
    return 0;
}

int TextComponent::luaSetText(lua_State* L) {
    text = LuaArgString(L);
    layout();
    return 0;
}

int TextComponent::luaText(lua_State* L) {
    lua_pushstring(L, text.c_str());
    return 1;
}

int TextComponent::luaFont(lua_State* L) {
    lua_pushstring(L, font.c_str());
    return 1;
}

int TextComponent::luaSetFont(lua_State* L) {
    font = LuaArgString(L);
    layout();
    return 0;
}

int TextComponent::luaSetMaxWidth(lua_State* L) {
    // The new limit is used as given, without the global font scale that setup applies to
    // max_width.
    maxWidth = LuaArgNumber(L, 2);
    layout();
    return 0;
}
