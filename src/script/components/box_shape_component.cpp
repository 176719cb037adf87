/*
 * A hit box for an object, with four corners held in the object's own unrotated, unscaled space. A
 * world point is tested by taking away the object's position, rotating the offset and dividing by
 * the scale. Setup sets the corners from a size and centre or from explicit corners, and either
 * one stops later fitting. Until then, fitToOwner copies the bounds the owner computes. Scripts
 * can read and set each corner or all four at once, and the box is drawn only when overlayShown
 * allows.
 */
#include "script/components/box_shape_component.h"

#include "core/string_utils.h"
#include "script/lua_base.h"
#include "script/scene/game_object.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

}  // namespace

// Each instantiation reads or writes the corner chosen by its member pointer, so eight table
// entries share these two bodies.
template <float BoxShapeComponent::*Field>
int BoxShapeComponent::luaCorner(lua_State* L) {
    lua_pushnumber(L, this->*Field);
    return 1;
}

template <float BoxShapeComponent::*Field>
int BoxShapeComponent::luaSetCorner(lua_State* L) {
    this->*Field = LuaArgNumber(L, 2);
    return 0;
}

const MethodEntry<BoxShapeComponent> BoxShapeComponent::methods[] = {
    {"x0", &BoxShapeComponent::luaCorner<&BoxShapeComponent::x0>},
    {"y0", &BoxShapeComponent::luaCorner<&BoxShapeComponent::y0>},
    {"x1", &BoxShapeComponent::luaCorner<&BoxShapeComponent::x1>},
    {"y1", &BoxShapeComponent::luaCorner<&BoxShapeComponent::y1>},
    {"set_x0", &BoxShapeComponent::luaSetCorner<&BoxShapeComponent::x0>},
    {"set_y0", &BoxShapeComponent::luaSetCorner<&BoxShapeComponent::y0>},
    {"set_x1", &BoxShapeComponent::luaSetCorner<&BoxShapeComponent::x1>},
    {"set_y1", &BoxShapeComponent::luaSetCorner<&BoxShapeComponent::y1>},
    {"box", &BoxShapeComponent::luaBox},
    {"set_box", &BoxShapeComponent::luaSetBox},
    {nullptr, nullptr},
};

void BoxShapeComponent::registerMethods(lua_State* L) {
    ShapeComponent::registerMethods(L);
    LuaBinder<BoxShapeComponent>::registerMethods(L);
}

void BoxShapeComponent::setup(lua_State* L) {
    ShapeComponent::setup(L);
    const auto number = [L](const char* key) { return static_cast<float>(LuaTableGetNumber(L, key)); };
    // cx and cy default to 0 and shift whichever corners are given.
    const float cx = LuaTableIsNumber(L, kSetupKeys["cx"]) ? number(kSetupKeys["cx"]) : 0;
    const float cy = LuaTableIsNumber(L, kSetupKeys["cy"]) ? number(kSetupKeys["cy"]) : 0;
    // For example, w 40, h 20, cx 10 and cy 5 give x0 -10, y0 -5, x1 30 and y1 15.
    if (LuaTableIsNumber(L, kSetupKeys["w"]) && LuaTableIsNumber(L, kSetupKeys["h"])) {
        x0 = 0 - cx;  // not -cx: a zero centre gives 0, never -0
        y0 = 0 - cy;
        x1 = x0 + number(kSetupKeys["w"]);
        y1 = y0 + number(kSetupKeys["h"]);
        autoFit = false;
    }
    // Explicit corners are read after w and h, so they win when both forms are present; x0 = 0
    // with cx 10 becomes -10.
    if (LuaTableIsNumber(L, kSetupKeys["x0"]) && LuaTableIsNumber(L, kSetupKeys["y0"]) &&
        LuaTableIsNumber(L, kSetupKeys["x1"]) && LuaTableIsNumber(L, kSetupKeys["y1"])) {
        x0 = number(kSetupKeys["x0"]) - cx;
        y0 = number(kSetupKeys["y0"]) - cy;
        x1 = number(kSetupKeys["x1"]) - cx;
        y1 = number(kSetupKeys["y1"]) - cy;
        autoFit = false;
    }
}

bool BoxShapeComponent::isPointInside(float px, float py) {
    const Transform own = effectiveTransform();
    float dx = px - own.x;
    float dy = py - own.y;
    // Rotating the offset by the object's angle and then dividing by the scale brings the point
    // into the box's own space.
    RotatePoint(dx, dy, own.angle * kDegreesToRadians);
    dx /= own.scale_x;
    dy /= own.scale_y;
    // The test is half-open: points on the x0 or y0 edge count, and points on the x1 or y1 edge do
    // not.
    return x0 <= dx && dx < x1 && y0 <= dy && dy < y1;
}

void BoxShapeComponent::fitToOwner() {
    if (!autoFit || !owner) return;
    Bounds bounds{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    // When the owner has no bounds, the corners stay as they were.
    if (!owner->computeBounds(bounds)) return;
    x0 = bounds.left;
    y0 = bounds.top;
    x1 = bounds.right;
    y1 = bounds.bottom;
}

void BoxShapeComponent::render() {
    updateAbsoluteValues();
    if (overlayShown()) drawBoxOverlay(x0, y0, x1, y1, kWhite);
}

int BoxShapeComponent::luaBox(lua_State* L) {
    // Pushes x0, y0, x1, y1, the same order that set_box takes.
    for (const float corner : {x0, y0, x1, y1}) lua_pushnumber(L, corner);
    return 4;
}

int BoxShapeComponent::luaSetBox(lua_State* L) {
    x0 = LuaArgNumber(L, 2);
    y0 = LuaArgNumber(L, 3);
    x1 = LuaArgNumber(L, 4);
    y1 = LuaArgNumber(L, 5);
    return 0;
}
