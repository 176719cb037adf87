/*
 * Implements Layer, a scene's ordered list of GameObjects that it updates, prerenders, renders and
 * feeds with mouse input. Rendering walks the list forward, while hit tests walk it backward, so
 * the object drawn on top is tested first. An opaque hit clears the caller's `searching` flag and
 * ends the search, while a pass-through shape lets it go on. Dead objects are swept after each
 * update walk through letGo, which also clears the scene's object under the cursor. A layer can
 * instead be drawn from a prerendered capture, which switch_to_regular, remove_everything or
 * destruction drop again.
 */
#include "script/scene/layer.h"

#include "core/config.h"
#include "core/input.h"
#include "core/log.h"
#include "graphics/render.h"
#include "graphics/sprite_batch.h"
#include "platform/linux/key_codes.h"
#include "script/lua_arguments.h"
#include "script/lua_base.h"
#include "script/scene/game_object.h"
#include "script/scene/scene.h"
#include "script/scene/shape_component.h"
#include "script/scene_walk.h"

namespace {

// The shape first: most objects have none, and the walk over them then reads one cache
// line of each instead of two.
bool Hittable(const GameObject* object) { return object->shape && object->enabled && object->shape->enabled; }

// Touch screens click on release.
bool FiresClick(int type) { return type == (g_config.ios_simulation ? kInputButtonUp : kInputButtonDown); }

}  // namespace

// The script-visible methods; the null pair ends the list.
const MethodEntry<Layer> Layer::methods[] = {
    {"attach_object", &Layer::luaAttachObject},
    {"object", &Layer::luaObject},
    {"objects", &Layer::luaObjects},
    {"sort", &Layer::luaSort},
    {"remove_all_objects", &Layer::luaRemoveAllObjects},
    {"remove_everything", &Layer::luaRemoveEverything},
    {"switch_to_prerendered", &Layer::luaSwitchToPrerendered},
    {"switch_to_regular", &Layer::luaSwitchToRegular},
    {"set_prerendered_alpha", &Layer::luaSetPrerenderedAlpha},
    {"lock_input", &Layer::luaLockInput},
    {"is_input_locked", &Layer::luaIsInputLocked},
    {"lock_update", &Layer::luaLockUpdate},
    {"is_update_locked", &Layer::luaIsUpdateLocked},
    {"set_alpha", &Layer::luaSetAlpha},
    {"alpha", &Layer::luaAlpha},
    {"is_alpha_interpolating", &Layer::luaIsAlphaInterpolating},
    {nullptr, nullptr},
};

Layer::Layer() {
    // Every layer starts with the id "layer".
    id = "layer";
    LogPrintf("Layer constructor\n");
}

// The layer is whole while its on_destroy and its objects' run; it lets go of its scene
// last. Deletions the scripts ask for meanwhile wait until it is gone.
Layer::~Layer() {
    const SceneWalk walk;
    LogPrintf("Layer destructor (%s)\n", id.c_str());
    // Set before on_destroy, so the update walk and GameObject::setup (relative_to) treat the
    // layer as leaving.
    leaving = true;
    if (onDestroy.bound) callLuaFunction("on_destroy");
    // The objects go first, each through letGo, and then the prerendered capture.
    objects.deleteAll(*this, [this](GameObject* object) { letGo(object); });
    prerendered.drop();
    scene = nullptr;
    transformParent = nullptr;
}

void Layer::registerMethods(lua_State* L) {
    GameClass::registerMethods(L);
    LuaBinder<Layer>::registerMethods(L);
}

void Layer::setup(lua_State* L) {
    GameClass::setup(L);
    // solo_update true makes this layer the scene's soloLayer, and a later layer with the key
    // takes it over. Without a scene the key does nothing.
    if (LuaTableIsBoolean(L, kSetupKeys["solo_update"]) && LuaTableGetBool(L, kSetupKeys["solo_update"]) && scene)
        scene->soloLayer = this;
    ReadInterpolatedField(L, kSetupKeys["alpha"], alpha);
}

void Layer::finalizeSetup() {
    GameClass::finalizeSetup();
    // Looked up only here: a layer never given finalizeSetup never calls on_update or on_render.
    if (hasLuaFunction("on_update")) onUpdateBound = true;
    if (hasLuaFunction("on_render")) onRenderBound = true;
}

void Layer::updateInterpolators(float dt) {
    GameClass::updateInterpolators(dt);
    alpha.update(dt);
}

void Layer::kill() {
    const SceneWalk walk;
    // Unlike GameObject::kill, this calls only the layer's own on_kill; nothing is forwarded to
    // the scene.
    if (onKill.bound) callLuaFunction("on_kill");
    dead = true;
}

void Layer::dispatchInputEvent(const InputEvent& event, bool& searching) {
    // Either input is locked or a hit on a layer searched earlier already ended the search.
    if (inputLocked || !searching) return;
    // Shifted by the mouse offset: an event at (100, 50) with offset (-8, 0) is tested at (92,
    // 50).
    const float px = static_cast<float>(event.x) + g_input.mouse.offset_x;
    const float py = static_cast<float>(event.y) + g_input.mouse.offset_y;
    // Walks from the last object back, that is from the one drawn on top; returning false stops
    // the walk.
    objects.forEachReverseWhile([&](GameObject* object) {
        if (!Hittable(object) || !object->shape->isPointInside(px, py)) return true;
        const bool passThrough = object->shape->isPassThrough();
        // A click fires on button down, or on release under iOS simulation, and not at all while
        // the scene ignores the next click.
        if (FiresClick(event.type) && !(scene && scene->ignoreNextClick)) {
            if (event.value == kMouseLeft) object->fireMouseEvent(kLeftClick);
            if (event.value == kMouseRight) object->fireMouseEvent(kRightClick);
        }
        // A pass-through shape takes the click and lets the objects beneath take it too.
        if (passThrough) return true;
        searching = false;
        return false;
    });
}

void Layer::updateHover(float mouseX, float mouseY, bool& searching, GameObject*& underCursor) {
    if (inputLocked) return;
    objects.forEachReverseWhile([&](GameObject* object) {
        // Every hittable object is visited even after the search ends, so a formerly hovered one
        // still gets its on_mouse_out.
        if (!Hittable(object)) return true;
        if (searching && object->shape->isPointInside(mouseX, mouseY)) {
            const bool passThrough = object->shape->isPassThrough();
            // on_mouse_in fires only on the frame the cursor enters; on_mouse_over fires every
            // frame it stays inside.
            if (!object->hovered) {
                object->hovered = true;
                object->fireMouseEvent(kMouseIn);
            }
            object->fireMouseEvent(kMouseOver);
            // When pass-through shapes stack, each later hit overwrites this, so it ends as the
            // lowest object hit.
            underCursor = object;
            if (!passThrough) searching = false;
        } else if (object->hovered) {
            object->hovered = false;
            object->fireMouseEvent(kMouseOut);
        }
        return true;
    });
}

void Layer::update(float dt) {
    const SceneWalk walk;
    updateScheduledCalls(dt);
    if (onUpdateBound) callLuaFunction("on_update", dt);
    // A layer taken out of its scene by a callback stops updating its objects.
    objects.forEach([dt, this](GameObject* object) {
        // leaving is checked per object, so a callback that removes the layer mid-walk stops the
        // remaining objects at once.
        if (leaving || !object->enabled || object->dead) return;
        object->updateInterpolators(dt);
        object->update(dt);
    });
    // Objects killed during the walk, by their kill timer or a callback, are swept here.
    removeDeadObjects();
}

void Layer::prerender() {
    const SceneWalk walk;
    updateAbsoluteValues();
    objects.forEach([](GameObject* object) {
        if (object->enabled && !object->dead) object->prerender();
    });
}

void Layer::render() {
    const SceneWalk walk;
    updateAbsoluteValues();
    // A captured layer draws only its capture: the objects' render and on_render are not called.
    if (prerendered.active()) {
        prerendered.draw(effectiveTransform());
        return;
    }
    renderObjects();
}

void Layer::renderObjects() {
    objects.forEach([](GameObject* object) {
        if (object->enabled && !object->dead) object->render();
    });
    // on_render runs after all objects, and so once in each capture pass too.
    if (onRenderBound) callLuaFunction("on_render");
}

// Two passes: the first keeps the largest alpha drawn at each pixel, the second the
// normally blended colours.
bool Layer::switchToPrerendered() {
    const SceneWalk walk;
    return prerendered.capture(true, [this] {
        updateAbsoluteValues();
        SetBlendMode(kBlendMax);
        SetColorMask(false, false, false, true);
        // Pass one writes alpha only, with the max blend.
        renderObjects();
        SetBlendMode(kBlendAlpha);
        SetColorMask(true, true, true, false);
        // Pass two writes colour only and keeps the alpha from pass one.
        renderObjects();
        // Restores the normal blend and the full colour mask for whatever is drawn next.
        SetBlendMode(kBlendAlpha);
        SetColorMask(true, true, true, true);
    });
}

void Layer::letGo(GameObject* object) {
    object->leaveContainer();
    // Clears the scene's hovered object, so that it never names an object that has left the layer.
    if (scene && scene->objectUnderCursor == object) scene->objectUnderCursor = nullptr;
}

void Layer::removeDeadObjects() {
    objects.removeIf(*this, [](const GameObject* o) { return o->dead; }, [this](GameObject* o) { letGo(o); });
}

void Layer::removeAllObjects() {
    const SceneWalk walk;
    // Every object goes, dead or alive, each through letGo.
    objects.removeAll(*this, [this](GameObject* o) { letGo(o); });
}

int Layer::luaAttachObject(lua_State* L) {
    GameObject* object = LuaArgChildOrNull<GameObject>(L, *this);
    if (!object) return 0;
    objects.append(object);
    // The layer link is set before LuaAdoptChild binds the table.
    object->layer = this;
    LuaAdoptChild(L, *object);
    return 0;
}

int Layer::luaObject(lua_State* L) {
    // An unknown id returns no value, so the script gets nil.
    GameObject* object = objects.findById(LuaArgString(L));
    if (!object) return 0;
    LuaClass::pushTable(L, object);
    return 1;
}

int Layer::luaObjects(lua_State* L) {
    objects.pushTables(L);
    return 1;
}

int Layer::luaSort(lua_State*) {
    // The list is both the draw order and, walked in reverse, the order of hit tests.
    objects.sortByDepth();
    return 0;
}

int Layer::luaRemoveAllObjects(lua_State*) {
    removeAllObjects();
    return 0;
}

int Layer::luaRemoveEverything(lua_State*) {
    removeAllObjects();
    // Unlike remove_all_objects, this also drops the capture, which would otherwise go on being
    // drawn.
    prerendered.drop();
    return 0;
}

int Layer::luaSwitchToPrerendered(lua_State* L) { return PushBoolean(L, switchToPrerendered()); }

int Layer::luaSwitchToRegular(lua_State*) {
    prerendered.drop();
    return 0;
}

int Layer::luaSetPrerenderedAlpha(lua_State* L) {
    // Sets only the capture's alpha; the layer's own alpha is untouched.
    prerendered.alpha = LuaArgNumber(L, 2);
    return 0;
}

int Layer::luaLockInput(lua_State* L) {
    // While locked the layer takes no clicks and leaves hover state alone, so hovered objects stay
    // hovered and get no on_mouse_out.
    inputLocked = LuaArgBool(L);
    return 0;
}

int Layer::luaIsInputLocked(lua_State* L) { return PushBoolean(L, inputLocked); }

int Layer::luaLockUpdate(lua_State* L) {
    updateLocked = LuaArgBool(L);
    return 0;
}

int Layer::luaIsUpdateLocked(lua_State* L) { return PushBoolean(L, updateLocked); }

int Layer::luaSetAlpha(lua_State* L) { return SetFromArgument(L, alpha); }

int Layer::luaAlpha(lua_State* L) {
    lua_pushnumber(L, alpha.value());
    return 1;
}

int Layer::luaIsAlphaInterpolating(lua_State* L) { return PushBoolean(L, alpha.isInterpolating()); }
