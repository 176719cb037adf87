/*
 * Lua functions that start, drive, draw and release particle systems, and load, measure, test and
 * release collision masks. Both kinds of object live behind light-userdata handles in two
 * LiveHandles tables. Each function looks its object up through ParticleArgument or MaskArgument,
 * which stop the script with an error for a nil, released or foreign handle. Release drops the
 * handle before freeing the object, so stale handles fail the lookup; ForgetEffectHandles frees
 * all the still-live objects at once.
 */
#include "script/api/lua_api_effects.h"

#include <cstring>
#include <memory>

#include "effects/collision_mask.h"
#include "effects/collision_mask_registry.h"
#include "effects/particle_system.h"
#include "script/api/live_handles.h"
#include "script/api/lua_api.h"
#include "script/lua_arguments.h"
#include "script/lua_base.h"

namespace {

LiveHandles<ParticleSystem>& Particles() {
    static LiveHandles<ParticleSystem> particles;
    return particles;
}

LiveHandles<CollisionMaskRef>& Masks() {
    static LiveHandles<CollisionMaskRef> masks;
    return masks;
}

// A mask reference owns one hold on its mask: freeing it gives that hold back before deleting the
// reference itself.
void FreeMaskRef(CollisionMaskRef* ref) {
    CollisionMask_Release(ref->mask);
    delete ref;
}

float Number(lua_State* L, int index, double fallback = 0.0) {
    return static_cast<float>(ReadNumberArgument(L, index, fallback));
}

// The live particle system of argument 1; else the script error "<function>(NULL)",
// which does not return.
ParticleSystem& ParticleArgument(lua_State* L, const char* function) {
    ParticleSystem* system = Particles().read(L, 1);
    if (!system) LuaErrorf(L, "%s(NULL)", function);
    return *system;
}

// The live mask of argument `index`; else the script error "<function>(NULL)" naming the
// argument (the test takes the mask third), which does not return.
CollisionMaskRef& MaskArgument(lua_State* L, int index, const char* function) {
    CollisionMaskRef* ref = Masks().read(L, index);
    if (!ref)
        LuaErrorf(L, "%s(NULL): argument %d (%s) is not a live collision mask", function, index, luaL_typename(L, index));
    return *ref;
}

// Only "alpha", "blue" and "green" choose those channels; nil, "red" and any other word, including
// another case of these, give red.
int MaskChannelOf(const char* word) {
    if (!word) return kMaskRed;
    if (std::strcmp(word, "alpha") == 0) return kMaskAlpha;
    if (std::strcmp(word, "blue") == 0) return kMaskBlue;
    if (std::strcmp(word, "green") == 0) return kMaskGreen;
    return kMaskRed;
}

}  // namespace

void ForgetEffectHandles() {
    Particles().clear(DeleteParticleSystem);
    Masks().clear(FreeMaskRef);
}

int Api_gfx_particle_start(lua_State* L) {
    const char* name = ReadStringArgument(L, 1);
    // A missing name or a failed load gives the script nil rather than an error.
    ParticleSystemPtr system = name ? ParticleSystem_Load(name) : nullptr;
    if (!system) {
        lua_pushnil(L);
        return 1;
    }
    // The position comes from arguments 2 and 3, and reads 0 where they are missing.
    ParticleSystem_SetPosition(*system, Number(L, 2), Number(L, 3));
    lua_pushlightuserdata(L, Particles().add(system.get()));
    system.release();  // the scripts own it now
    return 1;
}

int Api_gfx_particle_restart(lua_State* L) {
    ParticleSystem_Restart(ParticleArgument(L, "gfx_particle_restart"));
    return 0;
}

int Api_gfx_particle_stop(lua_State* L) {
    ParticleSystem& system = ParticleArgument(L, "gfx_particle_stop");
    // A true second argument restarts the system before stopping it; emission is switched off
    // either way.
    if (ReadBooleanArgument(L, 2, false)) ParticleSystem_Restart(system);
    ParticleSystem_SetEmitting(system, false);
    return 0;
}

int Api_gfx_particle_release(lua_State* L) {
    ParticleSystem& system = ParticleArgument(L, "gfx_particle_release");
    Particles().release(&system);
    DeleteParticleSystem(&system);
    return 0;
}

int Api_gfx_particle_update(lua_State* L) {
    ParticleSystem& system = ParticleArgument(L, "gfx_particle_update");
    ParticleSystem_Update(system, Number(L, 2));
    // This stays true while the system still emits or has not finished, so a script can keep
    // updating it until false and then release it.
    lua_pushboolean(L, ParticleSystem_IsEmitting(system) || !ParticleSystem_IsFinished(system));
    return 1;
}

int Api_gfx_particle_render(lua_State* L) {
    ParticleSystem_Render(ParticleArgument(L, "gfx_particle_render"));
    return 0;
}

int Api_gfx_particle_set_pos(lua_State* L) {
    ParticleSystem_SetPosition(ParticleArgument(L, "gfx_particle_set_pos"), Number(L, 2), Number(L, 3));
    return 0;
}

int Api_gfx_particle_set_angle(lua_State* L) {
    ParticleSystem_SetAngle(ParticleArgument(L, "gfx_particle_set_angle"), Number(L, 2));
    return 0;
}

int Api_gfx_collision_mask_load(lua_State* L) {
    const char* name = ReadStringArgument(L, 1);
    // A name that is not a string is an error, with "nil" filling the format's %s.
    if (!name) return LuaErrorf(L, "Can't load collision mask from %s", "nil");
    CollisionMask* mask = CollisionMask_Load(name, MaskChannelOf(ReadStringArgument(L, 4)));
    auto ref = std::make_unique<CollisionMaskRef>();
    // Arguments 2 and 3 default to -1 when absent, and argument 4 picks the channel.
    CollisionMaskRef_Init(*ref, mask, Number(L, 2, -1.0), Number(L, 3, -1.0));
    lua_pushlightuserdata(L, Masks().add(ref.get()));
    ref.release();  // the scripts own it now
    return 1;
}

int Api_gfx_collision_mask_release(lua_State* L) {
    CollisionMaskRef& ref = MaskArgument(L, 1, "gfx_collision_mask_release");
    Masks().release(&ref);
    FreeMaskRef(&ref);
    return 0;
}

int Api_gfx_collision_mask_size(lua_State* L) {
    const CollisionMaskRef& ref = MaskArgument(L, 1, "gfx_collision_mask_size");
    lua_pushnumber(L, ref.mask->width);
    lua_pushnumber(L, ref.mask->height);
    return 2;
}

int Api_gfx_collision_mask_test(lua_State* L) {
    // The mask is the third argument. Arguments 1, 2, 4, 5 and 6 read 0 when absent, 7 and 8 read
    // 1, and the reference's stored hotspot is passed between them.
    const CollisionMaskRef& ref = MaskArgument(L, 3, "gfx_collision_mask_test");
    lua_pushboolean(L,
                    CollisionMask_Test(*ref.mask, Number(L, 1), Number(L, 2), Number(L, 4), Number(L, 5), ref.hotspotX,
                                       ref.hotspotY, Number(L, 6), Number(L, 7, 1.0), Number(L, 8, 1.0)));
    return 1;
}
