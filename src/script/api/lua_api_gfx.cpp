/*
 * Lua functions that set the renderer's state: font scaling, dithering, virtual resolution,
 * blending, alpha and depth tests, culling, batch slot and full screen, plus queries of the
 * current mode. Most write straight into shared renderer state, through setters or g_renderer
 * fields, so each one affects whatever is drawn after it. UnpackColor is shared with the bitmap
 * functions.
 */
#include "script/api/lua_api_gfx.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/app_state.h"
#include "core/config.h"
#include "core/string_utils.h"
#include "graphics/render.h"
#include "graphics/sprite_batch.h"
#include "graphics/surface.h"
#include "platform/linux/window.h"
#include "script/api/lua_api.h"
#include "script/lua_arguments.h"
#include "text/text_placement.h"

namespace {

constexpr int kLargestFontSize = 900;
constexpr int kNumberedBlendFactors = 10;

// A number n names the factor n + 1 (0 is ZERO); outside 0..9 the factor stays as it is.
int BlendFactorArgument(lua_State* L, int index) {
    // Example: 0 gives 1 and 9 gives 10, while -1 or 10 give kBlendFactorUnchanged; an argument
    // that is not a number is parsed as a factor's name.
    if (!lua_isnumber(L, index)) return ParseBlendFactor(ReadStringArgument(L, index));
    const int n = ReadRoundedArgument(L, index, 0);
    return n >= 0 && n < kNumberedBlendFactors ? n + 1 : kBlendFactorUnchanged;
}

bool IsTrue(lua_State* L, int index) { return ReadBooleanArgument(L, index, false); }

}  // namespace

void UnpackColor(uint32_t argb, float rgb[3], float& alpha) {
    constexpr float kByte = 255.0f;
    // Example: 0x80FF0000 gives alpha 128/255, about 0.5, and rgb 1, 0, 0.
    alpha = static_cast<float>((argb >> 24) & 0xFF) / kByte;
    rgb[0] = static_cast<float>((argb >> 16) & 0xFF) / kByte;
    rgb[1] = static_cast<float>((argb >> 8) & 0xFF) / kByte;
    rgb[2] = static_cast<float>(argb & 0xFF) / kByte;
}

// The first run of digits is taken as a size and scaled. Example: "font24b" by 0.5: the digits
// start at 4 and the size is 24; 0.5 × 24 + 0.5 truncates to 12, giving "font12", and the text
// after the digits is dropped. A name with no digit comes back unchanged; negative factors give 0,
// and results above 900 give 900.
std::string ScaleBitmapFontName(const std::string& name, float factor) {
    std::size_t digits = 0;
    while (digits < name.size() && !std::isdigit(static_cast<unsigned char>(name[digits]))) ++digits;
    if (digits == name.size()) return name;
    // Sizes beyond the largest font are clamped before they could overflow the count.
    long size = 0;
    for (std::size_t i = digits; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i)
        size = std::min<long>(size * 10 + (name[i] - '0'), 1000000);
    const double scaled = std::trunc(static_cast<double>(factor) * static_cast<double>(size) + 0.5);
    const long clamped = std::isnan(scaled) ? 0 : static_cast<long>(std::clamp(scaled, 0.0, double{kLargestFontSize}));
    return name.substr(0, digits) + std::to_string(clamped);
}

// Returns the font scale to 1, undoing gfx_use_non_retina_fonts and gfx_global_font_scaling.
void ResetGfxState() { SetGlobalFontScale(1.0f); }

int Api_gfx_use_non_retina_fonts(lua_State* L) {
    // Only a truthy argument halves the scale; false or no argument leaves it as it is, and only
    // ResetGfxState brings back 1.
    if (lua_toboolean(L, 1)) SetGlobalFontScale(0.5f);
    return 0;
}

int Api_gfx_global_font_scaling(lua_State* L) {
    // Sizes are divided by the scale: 0, a negative or a NaN scale would make them meaningless.
    const double scale = ReadNumberArgument(L, 1, 0.0);
    if (scale > 0.0 && std::isfinite(scale)) SetGlobalFontScale(static_cast<float>(scale));
    return 0;
}

int Api_gfx_enable_dithering_16_bit(lua_State* L) {
    // An argument that is not a boolean leaves dithering as it is.
    if (lua_isboolean(L, 1)) SetDithering16Bit(lua_toboolean(L, 1) != 0);
    return 0;
}

int Api_gfx_is_dithering_16_bit_enabled(lua_State* L) {
    lua_pushboolean(L, Dithering16Bit());
    return 1;
}

int Api_gfx_aspect_ratio_correction(lua_State* L) {
    // The result is false whatever is passed.
    lua_pushboolean(L, false);
    return 1;
}

int Api_gfx_resolution(lua_State* L) {
    // A missing width or height sets 0, while a missing third argument keeps the current
    // correction.
    g_renderer.virtualWidth = ReadRoundedArgument(L, 1, 0);
    g_renderer.virtualHeight = ReadRoundedArgument(L, 2, 0);
    g_renderer.aspectCorrection = ReadBooleanArgument(L, 3, g_renderer.aspectCorrection);
    return 0;
}

int Api_gfx_color(lua_State* L) {
    const auto channel = [L](int index) { return static_cast<float>(ReadNumberArgument(L, index, 1.0)); };
    char text[16];
    // Each channel defaults to 1; the alpha byte is masked off, and "%.6x" pads the result to six
    // lowercase hex digits.
    std::snprintf(text, sizeof text, "%.6x", PackARGB(channel(1), channel(2), channel(3), 0.0f) & 0xFFFFFFu);
    lua_pushstring(L, text);
    return 1;
}

int Api_gfx_blending(lua_State* L) {
    SetBlendMode(ParseBlendModeWord(ReadStringArgument(L, 1), kBlendAlpha));
    // With only a mode, the colour mask is left untouched; all four channels passed as false also
    // leave it untouched rather than masking every channel.
    if (lua_gettop(L) <= 1) return 0;
    const bool red = IsTrue(L, 2), green = IsTrue(L, 3), blue = IsTrue(L, 4), alpha = IsTrue(L, 5);
    if (red || green || blue || alpha) SetColorMask(red, green, blue, alpha);
    return 0;
}

int Api_gfx_blending_src_dest(lua_State* L) {
    SetBlendFunc(BlendFactorArgument(L, 1), BlendFactorArgument(L, 2));
    return 0;
}

int Api_gfx_alpha_test(lua_State* L) {
    // The alpha test's reference value comes from argument 2, rounded, and is 0 by default.
    SetAlphaTest(ParseCompareFunc(ReadStringArgument(L, 1)), ReadRoundedArgument(L, 2, 0));
    return 0;
}

int Api_gfx_depth_enable(lua_State* L) {
    // Any truthy value enables the depth test; nil, false or no argument disables it.
    SetDepthTest(lua_toboolean(L, 1) != 0);
    return 0;
}

int Api_gfx_cull(lua_State* L) {
    SetCullMode(ParseCullMode(ReadStringArgument(L, 1)));
    return 0;
}

int Api_gfx_batch_layer(lua_State* L) {
    // The slot is clamped at both ends: a negative one would index before the batch.
    SelectCurrentBatchSlot(ReadRoundedArgument(L, 1, 0));
    return 0;
}

int Api_gfx_current_mode(lua_State* L) {
    // The five results are the work width and height, whether the app is full screen, and the
    // window width and height.
    lua_pushnumber(L, g_renderer.workWidth);
    lua_pushnumber(L, g_renderer.workHeight);
    lua_pushboolean(L, IsFullScreen());
    lua_pushnumber(L, g_renderer.windowWidth);
    lua_pushnumber(L, g_renderer.windowHeight);
    return 5;
}

int Api_gfx_full_screen(lua_State* L) {
    if (!lua_isboolean(L, 1)) {
        lua_pushboolean(L, IsFullScreen());
        return 1;
    }
    const bool wanted = lua_toboolean(L, 1) != 0;
    if (wanted == IsFullScreen()) return 0;
    if (GetAppWindow()) {
        g_engine.full_screen_toggle_requested = true;  // the next frame re-creates the window
    } else {
        SetFullScreen(wanted);  // the window will be made so
    }
    return 0;
}
