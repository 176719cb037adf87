/*
 * Implements GameObject, a scripted container of RootComponents that sits on a Layer. setup reads
 * the definition's keys: forwarded mouse callback names, relative_to, follow_mouse, kill_timer and
 * alpha. finalizeSetup then marks which of the object's own callback functions exist. The layer
 * calls update, prerender and render on each enabled, live object, and each of these walks the
 * component list under a SceneWalk. Mouse events from the layer go through ScriptCallback::fire to
 * the object and/or its layer. Components leave through letGo, whether they are dead or the object
 * is destroyed, and in dev_mode the first render warns of mouse callbacks that can never fire.
 */
#include "script/scene/game_object.h"

#include <algorithm>
#include <cfloat>
#include <functional>
#include <string>

#include "core/config.h"
#include "core/input.h"
#include "core/log.h"
#include "core/log_context.h"
#include "core/warned_once.h"
#include "script/lua_base.h"
#include "script/scene/layer.h"
#include "script/scene/root_component.h"
#include "script/scene/scene.h"
#include "script/scene/shape_component.h"
#include "script/scene_walk.h"

namespace {

// Highlight moves by kHighlightRate per second. At dt 1/60, a hovered object jumps from 0 to the
// floor 0.1, then climbs about 0.083 a frame and reaches 1 after about 11 more frames.
constexpr float kHighlightRate = 5.0f;
// While hovered the highlight never drops below this, so hovering shows at once; once unhovered it
// falls back to 0.
constexpr float kHighlightFloor = 0.1f;

}  // namespace

// The script-visible methods; the null pair ends the list.
const MethodEntry<GameObject> GameObject::methods[] = {
    {"attach_component", &GameObject::luaAttachComponent},
    {"component", &GameObject::luaComponent},
    {"components", &GameObject::luaComponents},
    {"layer", &GameObject::luaLayer},
    {"prepare_components", &GameObject::luaPrepareComponents},
    {"set_kill_timer", &GameObject::luaSetKillTimer},
    {"set_alpha", &GameObject::luaSetAlpha},
    {"alpha", &GameObject::luaAlpha},
    {"alpha_abs", &GameObject::luaAlphaAbs},
    {"is_alpha_interpolating", &GameObject::luaIsAlphaInterpolating},
    {nullptr, nullptr},
};

GameObject::GameObject() {
    // Records the creating script line so that dev-mode warnings can point at it; setup overwrites
    // it.
    if (g_config.dev_mode) origin_ = CurrentScriptPosition();
}

// The object is whole while its on_destroy and its components' run; it lets go of its
// layer last. Deletions the scripts ask for meanwhile wait until it is gone.
GameObject::~GameObject() {
    const SceneWalk walk;
    // Set before on_destroy, so code run from that callback sees the object as leaving.
    leaving = true;
    if (onDestroy.bound) callLuaFunction("on_destroy");
    // Each component is detached through letGo, which also clears shape when shape is that
    // component.
    components.deleteAll(*this, [this](RootComponent* component) { letGo(component); });
    layer = nullptr;
    transformParent = nullptr;
}

void GameObject::registerMethods(lua_State* L) {
    GameClass::registerMethods(L);
    LuaBinder<GameObject>::registerMethods(L);
}

void GameObject::setup(lua_State* L) {
    // From here on, warnings name the line that set the object up rather than the one that made
    // it.
    if (g_config.dev_mode) origin_ = CurrentScriptPosition();
    GameClass::setup(L);
    // A definition key naming a mouse callback marks it forwarded to the layer under that method
    // name; bound is left for finalizeSetup.
    for (int event = 0; event < kMouseEventCount; ++event) {
        const char* method = LuaTableGetString(L, kMouseEventNames[event]);  // read once (see GameClass::setup)
        if (!method) continue;
        mouseCallbacks[event].method = method;
        mouseCallbacks[event].forward = true;
    }
    // A removed layer places nothing relative to its objects: they may go in any order.
    if (LuaTableHasValue(L, kSetupKeys["relative_to"]) && layer && !layer->leaving) {
        // relative_to names an object of the same layer; an unknown id leaves transformParent to
        // the fallback below.
        if (GameObject* parent = layer->objects.findById(LuaTableGetString(L, kSetupKeys["relative_to"])))
            transformParent = parent;
    }
    // Without a relative_to match the object is placed relative to its layer; without a layer it
    // is left as it was.
    if (!transformParent && layer) transformParent = layer;
    if (LuaTableIsBoolean(L, kSetupKeys["follow_mouse"])) followMouse = LuaTableGetBool(L, kSetupKeys["follow_mouse"]);
    // A kill_timer key starts the countdown, and updateKillTimer kills the object once it reaches
    // 0 or below.
    if (LuaTableIsNumber(L, kSetupKeys["kill_timer"])) {
        killTimer = static_cast<float>(LuaTableGetNumber(L, kSetupKeys["kill_timer"]));
        killTimerActive = true;
    }
    ReadInterpolatedField(L, kSetupKeys["alpha"], alpha);
}

void GameObject::finalizeSetup() {
    GameClass::finalizeSetup();
    // Marks setup as finalized, which silences the unbound-callback warning at the first draw.
    finalized_ = true;
    // The object's own callback functions are looked up only here, so a function added to the
    // table after this call is never bound.
    for (int event = 0; event < kMouseEventCount; ++event)
        if (hasLuaFunction(kMouseEventNames[event])) mouseCallbacks[event].bound = true;
    if (hasLuaFunction("on_update")) onUpdateBound = true;
    if (hasLuaFunction("on_render")) onRenderBound = true;
}

void GameObject::updateInterpolators(float dt) {
    GameClass::updateInterpolators(dt);
    alpha.update(dt);
}

void GameObject::kill() {
    const SceneWalk walk;
    // on_kill fires before dead is set, so the callback still sees a live object; the layer
    // removes it after its next update walk.
    ScriptCallback::fire("on_kill", onKill, layer, this);
    dead = true;
}

void GameObject::fireMouseEvent(int event) {
    const SceneWalk walk;
    ScriptCallback::fire(kMouseEventNames[event], mouseCallbacks[event], layer, this);
}

void GameObject::update(float dt) {
    const SceneWalk walk;
    updateScheduledCalls(dt);
    if (followMouse) followTheMouse();
    updateHighlight(dt);
    // on_update may take the object out of its layer; the existing check below then skips the
    // timer and components.
    if (onUpdateBound) callLuaFunction("on_update", dt);
    if (leaving) return;  // taken out of its layer by a callback
    // A kill here only sets dead: the components still update this frame.
    updateKillTimer(dt);
    updateComponents(dt);
    // Dead components are swept once the walk has finished, each through letGo.
    removeDeadComponents();
}

void GameObject::followTheMouse() {
    // An object outside a layer has no local space to map the mouse into, so it stays where it is.
    if (!layer) return;
    float localX = 0, localY = 0;
    layer->localMousePosition(g_input.mouse.x, g_input.mouse.y, localX, localY);
    x.setImmediate(localX);
    y.setImmediate(localY);
}

void GameObject::updateHighlight(float dt) {
    if (hovered) {
        highlight = std::max(kHighlightFloor, std::min(1.0f, highlight + kHighlightRate * dt));
    } else {
        // Unhovered, the highlight falls at the same rate: from 1 to 0 in 0.2 s.
        highlight = std::max(0.0f, highlight - kHighlightRate * dt);
    }
}

void GameObject::updateKillTimer(float dt) {
    if (!killTimerActive) return;
    killTimer -= dt;
    if (killTimer > 0) return;
    // Cleared before kill, so a new timer that on_kill sets with set_kill_timer stays active. A
    // timer that overshoots below zero still fires only once.
    killTimerActive = false;
    kill();
}

void GameObject::updateComponents(float dt) {
    components.forEach([dt](RootComponent* component) {
        // Disabled and dead components are skipped; interpolators advance before update, so update
        // reads this frame's values.
        if (!component->enabled || component->dead) return;
        component->updateInterpolators(dt);
        component->update(dt);
    });
}

void GameObject::prefetchChildren(int step) const { components.prefetch(step); }

void GameObject::prerender() {
    const SceneWalk walk;
    // Absolute values are refreshed before the components' prerender runs.
    updateAbsoluteValues();
    components.forEach([](RootComponent* component) {
        if (component->enabled && !component->dead) component->prerender();
    });
}

void GameObject::warnOfCallbacksThatNeverFire() {
    // Set first, so this check runs at the first render only, in any mode.
    drawnBefore_ = true;
    if (!g_config.dev_mode) return;
    // The draw is far from the mistake: the line that made the object is nearer.
    const CapturedScriptPosition madeAt(origin_);
    // Without finalizeSetup the object's own callbacks were never bound.
    if (!finalized_) warnOfUnboundCallbacks();
    // The shape still waits for prepare_components to size it.
    if (shape && shape->waitsForPrepare()) warnOfUnsizedShape();
}

// Only finalize_setup binds an object's own callbacks: without it they never fire, which
// a developer would otherwise have to guess. Said once per object id.
void GameObject::warnOfUnboundCallbacks() const {
    // Asks the table for each mouse function, whether bound or not; forwarded callbacks from
    // definition keys are not counted here.
    const std::string names = mouseEventNames([this](int event) { return hasLuaFunction(kMouseEventNames[event]); });
    // A single static WarnedOnce is shared by every object, so a second object with the same id is
    // not warned again.
    static WarnedOnce warned;
    if (!names.empty() && warned.first(id))
        VELK_WARNING("GameObject \"%s\" is drawn with %s but was never given finalize_setup, so none of them fires",
                     id.c_str(), names.c_str());
}

// A shape that fits its object is sized only by prepare_components: until then it covers
// nothing and the object's mouse callbacks never fire. Said once per object id.
void GameObject::warnOfUnsizedShape() const {
    const std::string names = mouseEventNames([this](int event) {
        const ScriptCallback& callback = mouseCallbacks[event];
        // Own and forwarded callbacks both count, since neither fires while the shape covers
        // nothing.
        return callback.bound || callback.forward;
    });
    static WarnedOnce warned;
    if (!names.empty() && warned.first(id))
        VELK_WARNING("GameObject \"%s\" has %s but its %s was never sized by prepare_components, so it is never "
                     "hit and none of them fires",
                     id.c_str(), names.c_str(), shape->setupKeys().className());
}

std::string GameObject::mouseEventNames(const std::function<bool(int event)>& chosen) {
    std::string names;
    for (int event = 0; event < kMouseEventCount; ++event)
        if (chosen(event)) names += (names.empty() ? "" : ", ") + std::string(kMouseEventNames[event]);
    return names;
}

void GameObject::render() {
    const SceneWalk walk;
    // The first render triggers the dev-mode check, which sets drawnBefore_ itself.
    if (!drawnBefore_) warnOfCallbacksThatNeverFire();
    updateAbsoluteValues();
    components.forEach([](RootComponent* component) {
        if (component->enabled && !component->dead) component->render();
    });
    // on_render runs after every component has rendered.
    if (onRenderBound) callLuaFunction("on_render");
}

bool GameObject::computeBounds(Bounds& bounds, const RootComponent* leaveOut) {
    bool found = false;
    components.forEach([&](RootComponent* component) {
        // leaveOut lets a caller measure the object without one component; disabled components and
        // those excluded from the shape are skipped too.
        if (component == leaveOut || !component->enabled || component->excludeFromShape) return;
        // Starts as an inverted box so that getBounds can widen it; a component reporting no
        // bounds leaves `bounds` untouched.
        Bounds local{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
        if (!component->getBounds(local)) return;
        // Union with the running box: bounds (0,0,10,10) and local (5,-2,20,8) give (0,-2,20,10).
        bounds.left = std::min(bounds.left, local.left);
        bounds.top = std::min(bounds.top, local.top);
        bounds.right = std::max(bounds.right, local.right);
        bounds.bottom = std::max(bounds.bottom, local.bottom);
        found = true;
    });
    return found;
}

void GameObject::letGo(RootComponent* component) {
    component->leaveContainer();
    // Cleared so that shape never points at a component no longer in the list.
    if (shape == component) shape = nullptr;
}

void GameObject::removeDeadComponents() {
    components.removeIf(*this, [](const RootComponent* c) { return c->dead; },
                        [this](RootComponent* c) { letGo(c); });
}

int GameObject::luaAttachComponent(lua_State* L) {
    RootComponent* component = LuaArgChildOrNull<RootComponent>(L, *this);
    // A null child means nothing is attached and nothing is returned.
    if (!component) return 0;
    // Order as lua_bound.h gives it: append to the list, link the parent, then LuaAdoptChild so
    // that the container rather than the collector owns the child.
    components.append(component);
    component->attachTo(this);
    LuaAdoptChild(L, *component);
    return 0;
}

int GameObject::luaComponent(lua_State* L) {
    RootComponent* component = components.findById(LuaArgString(L));
    // An unknown id returns no value, so the script gets nil.
    if (!component) return 0;
    LuaClass::pushTable(L, component);
    return 1;
}

int GameObject::luaComponents(lua_State* L) {
    components.pushTables(L);
    return 1;
}

int GameObject::luaLayer(lua_State* L) {
    // pushTable pushes nil when the object has no layer.
    LuaClass::pushTable(L, layer);
    return 1;
}

int GameObject::luaPrepareComponents(lua_State*) {
    const SceneWalk walk;
    // prepare runs on every component, whether enabled, disabled or dead.
    components.forEach([](RootComponent* component) { component->prepare(); });
    return 0;
}

int GameObject::luaSetKillTimer(lua_State* L) {
    // Restarts the countdown from the given value, replacing any timer already running.
    killTimer = LuaArgNumber(L, 2);
    killTimerActive = true;
    return 0;
}

int GameObject::luaSetAlpha(lua_State* L) { return SetFromArgument(L, alpha); }

int GameObject::luaAlpha(lua_State* L) {
    lua_pushnumber(L, alpha.value());
    return 1;
}

// An object outside any layer takes the layer's factor as 1.
int GameObject::luaAlphaAbs(lua_State* L) {
    // A layer alpha of 0.5 and an object alpha of 0.8 give 0.4.
    lua_pushnumber(L, (layer ? layer->alpha.value() : 1.0f) * alpha.value());
    return 1;
}

int GameObject::luaIsAlphaInterpolating(lua_State* L) {
    lua_pushboolean(L, alpha.isInterpolating());
    return 1;
}
