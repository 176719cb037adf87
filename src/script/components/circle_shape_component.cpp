/*
 * A circular hit shape centred on the object's position. Its radius comes from setup or a script,
 * or is fitted to half the width of the owner's bounds. A point is tested by taking away the
 * position and dividing by the scale, so unequal scale makes an ellipse and rotation is not
 * applied. In dev mode, a circle image from the game data is drawn as an overlay, scaled to the
 * radius.
 */
#include "script/components/circle_shape_component.h"

#include <cfloat>
#include <cmath>

#include "core/config.h"
#include "graphics/sprite_batch.h"
#include "graphics/texture.h"
#include "script/lua_base.h"
#include "script/scene/game_object.h"

namespace {

constexpr const char* kDebugCircle = "framework/gfx/dev_circle";
constexpr float kDebugCircleRadius = 128;

}  // namespace

const MethodEntry<CircleShapeComponent> CircleShapeComponent::methods[] = {
    {"set_radius", &CircleShapeComponent::luaSetRadius},
    {"radius", &CircleShapeComponent::luaRadius},
    {nullptr, nullptr},
};

CircleShapeComponent::CircleShapeComponent() {
    id = "circle_shape";
    // The image is loaded only in dev mode and only when the file exists; otherwise render draws
    // nothing.
    if (g_config.dev_mode && TextureExists(kDebugCircle)) debugTexture_.reset(LoadTexture(kDebugCircle));
}

void CircleShapeComponent::registerMethods(lua_State* L) {
    ShapeComponent::registerMethods(L);
    LuaBinder<CircleShapeComponent>::registerMethods(L);
}

void CircleShapeComponent::setup(lua_State* L) {
    ShapeComponent::setup(L);
    // Without a numeric radius, the shape keeps fitting to its owner.
    if (!LuaTableIsNumber(L, kSetupKeys["radius"])) return;
    radius = static_cast<float>(LuaTableGetNumber(L, kSetupKeys["radius"]));
    autoFit = false;
}

// Squares are compared: a negative radius hits as its size (the unfitted -1 as 1).
bool CircleShapeComponent::isPointInside(float px, float py) {
    const Transform own = effectiveTransform();
    // Only the position and scale are undone; the object's angle plays no part.
    const float dx = (px - own.x) / own.scale_x;
    const float dy = (py - own.y) / own.scale_y;
    return dx * dx + dy * dy <= radius * radius;
}

void CircleShapeComponent::fitToOwner() {
    if (!autoFit || !owner) return;
    Bounds bounds{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    // The radius is half the bounds' width, rounded down: bounds from -25 to 26 give floor(25.5) =
    // 25. Height is ignored.
    if (owner->computeBounds(bounds)) radius = std::floor((bounds.right - bounds.left) * 0.5f);
}

void CircleShapeComponent::render() {
    updateAbsoluteValues();
    if (!debugTexture_ || !overlayShown()) return;
    const Transform own = effectiveTransform();
    // The image's circle has a radius of 128, so a radius of 64 draws it at half size.
    const float scale = radius / kDebugCircleRadius;
    DrawSprite(debugTexture_.get(), "main", own.x, own.y, 0, 0, kOverlayAlpha, scale * own.scale_x, scale * own.scale_y,
               overlayColor(kWhite), 0, 0, 0, 0);
}

int CircleShapeComponent::luaSetRadius(lua_State* L) {
    radius = LuaArgNumber(L, 2);
    return 0;
}

int CircleShapeComponent::luaRadius(lua_State* L) {
    lua_pushnumber(L, radius);
    return 1;
}
