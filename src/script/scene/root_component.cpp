/*
 * Gives each component its owning object, an optional relative_to placement and the
 * exclude_from_shape flag, and fires its kill and destroy callbacks. attachTo makes the object
 * both the owner and the default transform parent. prepare may then swap that parent for the
 * owner's component whose id matches relative_to. kill fires on_kill before marking the component
 * dead, and beforeDestroy fires on_destroy before dropping both links.
 */
#include "script/scene/root_component.h"

#include "script/lua_base.h"
#include "script/scene/game_object.h"
#include "script/scene/layer.h"
#include "script/scene_walk.h"

const MethodEntry<RootComponent> RootComponent::methods[] = {
    {"object", &RootComponent::luaObject},
    {nullptr, nullptr},
};

void RootComponent::registerMethods(lua_State* L) {
    GameClass::registerMethods(L);
    LuaBinder<RootComponent>::registerMethods(L);
}

void RootComponent::setup(lua_State* L) {
    GameClass::setup(L);
    // Only a boolean value is read; a value of any other type leaves excludeFromShape at false or
    // at what it held before.
    if (LuaTableIsBoolean(L, kSetupKeys["exclude_from_shape"]))
        excludeFromShape = LuaTableGetBool(L, kSetupKeys["exclude_from_shape"]);
    if (const char* id = LuaTableGetString(L, kSetupKeys["relative_to"]))
        relativeTo = id;  // read once (see GameClass::setup)
}

Layer* RootComponent::ownerLayer() const { return owner ? owner->layer : nullptr; }

void RootComponent::kill() {
    const SceneWalk walk;  // the callbacks may remove the owner and this component with it
    ScriptCallback::fire("on_kill", onKill, ownerLayer(), this);
    dead = true;
}

void RootComponent::beforeDestroy() {
    ScriptCallback::fire("on_destroy", onDestroy, ownerLayer(), this);
    owner = nullptr;
    transformParent = nullptr;
}

void RootComponent::prepare() {
    // A removed owner places nothing relative to its components: they may go in any order.
    if (relativeTo.empty() || !owner || owner->leaving) return;
    // An id that none of the owner's components carries leaves the parent that attachTo set, which
    // is the owner itself.
    if (RootComponent* parent = owner->components.findById(relativeTo.c_str())) transformParent = parent;
}

void RootComponent::attachTo(GameObject* object) {
    owner = object;
    transformParent = object;
}

int RootComponent::luaObject(lua_State* L) {
    LuaClass::pushTable(L, owner);
    return 1;
}
