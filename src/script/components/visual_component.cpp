/*
 * Binds drawable-component state to Lua and applies it around a draw. setup reads RootComponent's
 * keys first, then this class's: colour becomes three floats in 0..1, and blending becomes either
 * a mode word or an explicit source/destination factor pair. The factor pair wins when both
 * blending_src and blending_dst are given. beginRender and endRender must be called as a pair
 * around each draw. The first saves and changes the renderer's blending only when this component
 * needs it and sets the alpha test; the second puts both back. effectiveAlpha combines layer,
 * object and own alpha for scripts.
 */
#include "script/components/visual_component.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "core/string_utils.h"
#include "graphics/hex_color.h"
#include "graphics/render.h"
#include "graphics/sprite_batch.h"
#include "script/lua_base.h"
#include "script/scene/game_object.h"
#include "script/scene/layer.h"

namespace {

// A colour text of at most this many characters gets its alpha byte forced to 0xFF in setColor.
constexpr std::size_t kShortColorText = 7;

// Returns 1, the Lua result count, so a getter can return this call directly.
int PushNumber(lua_State* L, float value) {
    lua_pushnumber(L, value);
    return 1;
}

}  // namespace

// One body serves every plain float getter: the member pointer picks the field at compile time,
// and the width, height, center_x and center_y entries below each instantiate it.
template <float VisualComponent::*Field>
int VisualComponent::luaNumber(lua_State* L) {
    return PushNumber(L, this->*Field);
}

// The name-to-method table read by LuaBinder; the null pair ends it, so new entries must go before
// that pair.
const MethodEntry<VisualComponent> VisualComponent::methods[] = {
    {"set_alpha", &VisualComponent::luaSetAlpha},
    {"alpha", &VisualComponent::luaAlpha},
    {"alpha_abs", &VisualComponent::luaAlphaAbs},
    {"set_mouse_highlight", &VisualComponent::luaSetMouseHighlight},
    {"mouse_highlight", &VisualComponent::luaMouseHighlight},
    {"size", &VisualComponent::luaSize},
    {"center_position", &VisualComponent::luaCenterPosition},
    {"set_color", &VisualComponent::luaSetColor},
    {"color", &VisualComponent::luaColor},
    {"is_alpha_interpolating", &VisualComponent::luaIsAlphaInterpolating},
    {"set_alpha_test_value", &VisualComponent::luaSetAlphaTestValue},
    {"alpha_test_value", &VisualComponent::luaAlphaTestValue},
    {"width", &VisualComponent::luaNumber<&VisualComponent::width>},
    {"height", &VisualComponent::luaNumber<&VisualComponent::height>},
    {"center_x", &VisualComponent::luaNumber<&VisualComponent::centerX>},
    {"center_y", &VisualComponent::luaNumber<&VisualComponent::centerY>},
    {nullptr, nullptr},
};

// RootComponent's methods are registered first, then this table's.
void VisualComponent::registerMethods(lua_State* L) {
    RootComponent::registerMethods(L);
    LuaBinder<VisualComponent>::registerMethods(L);
}

// A key left out keeps the current value, and mouse_highlight is taken only when it is a boolean.
// A factor pair is read only when both factor keys are present; explicitFactors then makes
// beginRender use that pair instead of blendMode.
void VisualComponent::setup(lua_State* L) {
    RootComponent::setup(L);
    if (LuaTableIsBoolean(L, kSetupKeys["mouse_highlight"]))
        mouseHighlight = LuaTableGetBool(L, kSetupKeys["mouse_highlight"]);
    ReadInterpolatedField(L, kSetupKeys["alpha"], alpha);
    if (const char* text = LuaTableGetString(L, kSetupKeys["color"])) setColor(text);
    if (const char* word = LuaTableGetString(L, kSetupKeys["blending"])) setBlending(word);
    if (LuaTableHasValue(L, kSetupKeys["blending_src"]) && LuaTableHasValue(L, kSetupKeys["blending_dst"])) {
        blendSrc = ParseBlendFactor(LuaTableGetString(L, kSetupKeys["blending_src"]));
        blendDst = ParseBlendFactor(LuaTableGetString(L, kSetupKeys["blending_dst"]));
        explicitFactors = true;
    }
    if (LuaTableHasValue(L, kSetupKeys["alpha_test_function"]))
        alphaTestFunction = ParseCompareFunc(LuaTableGetString(L, kSetupKeys["alpha_test_function"]));
    ReadInterpolatedField(L, kSetupKeys["alpha_test_value"], alphaTestValue);
}

void VisualComponent::setColor(const char* text) {
    // Only the red, green and blue bytes are used; a short text's alpha is opaque.
    const auto packed = static_cast<uint32_t>(ParseHexColor(text));
    // Example: a packed value of 0x00FF8000 from a text of at most seven characters becomes
    // 0xFFFF8000, and the three channels come out as 1.0, about 0.502 and 0.0.
    const uint32_t argb = std::strlen(text) <= kShortColorText ? (packed | 0xFF000000u) : packed;
    color[0] = static_cast<float>((argb >> 16) & 0xFF) / 255.0f;
    color[1] = static_cast<float>((argb >> 8) & 0xFF) / 255.0f;
    color[2] = static_cast<float>(argb & 0xFF) / 255.0f;
}

// The current mode is passed to ParseBlendModeWord alongside the word.
void VisualComponent::setBlending(const char* word) { blendMode = ParseBlendModeWord(word, blendMode); }

// The base values advance first; alpha and the alpha-test value then step by the same dt.
void VisualComponent::updateInterpolators(float dt) {
    RootComponent::updateInterpolators(dt);
    alpha.update(dt);
    alphaTestValue.update(dt);
}

// Bounds are scaled but not rotated, and the parent's transform is not applied. Example: x 10,
// centerX 5, width 20 and scale_x 2 give left 10 and right 50. The result is always true.
bool VisualComponent::getBounds(Bounds& bounds) {
    const float sx = scale_x.value();
    const float sy = scale_y.value();
    bounds.left = (x.value() - centerX) * sx;
    bounds.top = (y.value() - centerY) * sy;
    bounds.right = bounds.left + width * sx;
    bounds.bottom = bounds.top + height * sy;
    return true;
}

float VisualComponent::effectiveAlpha() const {
    const Layer* layer = ownerLayer();
    const float layerAlpha = layer ? layer->alpha.value() : 1.0f;
    const float objectAlpha = owner ? owner->alpha.value() : 1.0f;
    // With mouse highlight on, the owner's highlight level replaces the own alpha entirely, and
    // the level is 0 without an owner. Example: layer 0.5, object 1 and own 0.8 give 0.4.
    const float level = mouseHighlight ? (owner ? owner->highlight : 0.0f) : alpha.value();
    return layerAlpha * objectAlpha * level;
}

// The old blend state is saved only when it is about to change, and endRender restores it under
// the same test, so the blending fields must not change between the two calls. The alpha-test
// value is scaled to 0..255 and truncated: 0.5 gives 127.
void VisualComponent::beginRender() {
    if (changesBlending()) {
        saved_ = g_renderer.blend;
        explicitFactors ? SetBlendFunc(blendSrc, blendDst) : SetBlendMode(blendMode);
    }
    if (alphaTestFunction != kCompareAlways)
        SetAlphaTest(alphaTestFunction, static_cast<int>(alphaTestValue.value() * 255.0f));
}

void VisualComponent::endRender() {
    if (changesBlending()) RestoreBlendState(saved_);
    // The alpha test goes to kCompareAlways with reference 0, not to any setting that was in force
    // before beginRender.
    if (alphaTestFunction != kCompareAlways) SetAlphaTest(kCompareAlways, 0);
}

// Argument 2 is either a number, applied at once, or a key-frame text. Any other type warns and
// leaves alpha as it was.
int VisualComponent::luaSetAlpha(lua_State* L) { return SetFromArgument(L, alpha); }

int VisualComponent::luaAlpha(lua_State* L) { return PushNumber(L, alpha.value()); }
// Returns the product from effectiveAlpha, whereas alpha returns only this component's own value.
int VisualComponent::luaAlphaAbs(lua_State* L) { return PushNumber(L, effectiveAlpha()); }

int VisualComponent::luaSetMouseHighlight(lua_State* L) {
    mouseHighlight = LuaArgBool(L);
    return 0;
}

int VisualComponent::luaMouseHighlight(lua_State* L) {
    lua_pushboolean(L, mouseHighlight);
    return 1;
}

int VisualComponent::luaSize(lua_State* L) {
    lua_pushnumber(L, width);
    lua_pushnumber(L, height);
    return 2;
}

int VisualComponent::luaCenterPosition(lua_State* L) {
    lua_pushnumber(L, centerX);
    lua_pushnumber(L, centerY);
    return 2;
}

int VisualComponent::luaSetColor(lua_State* L) {
    setColor(LuaArgString(L));
    return 0;
}

int VisualComponent::luaColor(lua_State* L) {
    char text[16];
    // Six zero-padded lowercase hex digits with no prefix; the alpha byte is masked off.
    std::snprintf(text, sizeof text, "%.6x", PackARGB(color[0], color[1], color[2], 1.0f) & 0xFFFFFFu);
    lua_pushstring(L, text);
    return 1;
}

int VisualComponent::luaIsAlphaInterpolating(lua_State* L) {
    // Only alpha is reported; alphaTestValue's interpolation is not.
    lua_pushboolean(L, alpha.isInterpolating());
    return 1;
}

int VisualComponent::luaSetAlphaTestValue(lua_State* L) { return SetFromArgument(L, alphaTestValue); }

int VisualComponent::luaAlphaTestValue(lua_State* L) { return PushNumber(L, alphaTestValue.value()); }
