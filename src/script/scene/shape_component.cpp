/*
 * Supplies what every hit-test shape shares: the pass_through key and its Lua accessors, the link
 * that makes a shape its owner's single shape, and the developer overlay helpers that concrete
 * shapes draw with. attachTo sets owner->shape. The destructor clears that link only while it
 * still points at this shape, so a shape replaced by a later one leaves its successor in place.
 * point_inside hands its point to the concrete isPointInside.
 */
#include "script/scene/shape_component.h"

#include "core/config.h"
#include "core/input.h"
#include "graphics/sprite_batch.h"
#include "platform/linux/key_codes.h"
#include "script/lua_base.h"
#include "script/scene/game_object.h"

namespace {

constexpr float kRed[3] = {1, 0, 0};

}  // namespace

const MethodEntry<ShapeComponent> ShapeComponent::methods[] = {
    {"point_inside", &ShapeComponent::luaPointInside},
    {"is_pass_through", &ShapeComponent::luaIsPassThrough},
    {"set_pass_through", &ShapeComponent::luaSetPassThrough},
    {nullptr, nullptr},
};

ShapeComponent::~ShapeComponent() {
    if (owner && owner->shape == this) owner->shape = nullptr;
}

void ShapeComponent::registerMethods(lua_State* L) {
    RootComponent::registerMethods(L);
    LuaBinder<ShapeComponent>::registerMethods(L);
}

void ShapeComponent::setup(lua_State* L) {
    RootComponent::setup(L);
    // Only a boolean pass_through is read; any other type keeps the default false, or a value set
    // earlier.
    if (LuaTableIsBoolean(L, kSetupKeys["pass_through"])) passThrough = LuaTableGetBool(L, kSetupKeys["pass_through"]);
}

void ShapeComponent::attachTo(GameObject* object) {
    RootComponent::attachTo(object);
    object->shape = this;
}

bool ShapeComponent::overlayShown() { return g_config.dev_mode && g_input.keys.down[kVkF5] == kKeyHeld; }

const float* ShapeComponent::overlayColor(const float* idle) const { return owner && owner->hovered ? kRed : idle; }

// The quad's size is the box's width and height, so a box from (-10,-5) to (10,5) gives 20 by 10.
// It is drawn with the shape's effective transform, so its position, angle and scale match what
// the shape tests, and the box's low corner is passed negated as the offset.
void ShapeComponent::drawBoxOverlay(float x0, float y0, float x1, float y1, const float* idle) {
    const Transform own = effectiveTransform();
    DrawTexturedQuad(own.x, own.y, 0, x1 - x0, y1 - y0, 0, 0, 0, 0, nullptr, own.angle, kOverlayAlpha, own.scale_x,
                     own.scale_y, overlayColor(idle), -x0, -y0, 0, 0, 0, 0);
}

int ShapeComponent::luaPointInside(lua_State* L) {
    // Argument 1 is the component itself, so the point is read from arguments 2 and 3.
    const float px = LuaArgNumber(L, 2);
    const float py = LuaArgNumber(L, 3);
    lua_pushboolean(L, isPointInside(px, py));
    return 1;
}

int ShapeComponent::luaIsPassThrough(lua_State* L) {
    lua_pushboolean(L, passThrough);
    return 1;
}

int ShapeComponent::luaSetPassThrough(lua_State* L) {
    passThrough = LuaArgBool(L);
    return 0;
}
