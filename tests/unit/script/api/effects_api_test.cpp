/*
 * Tests the Lua effects API, which gives particle systems and collision masks to scripts as
 * userdata handles. Every call checks that its handle is live before using it. SetUp writes an 8 x
 * 8 dot texture, a one-burst generator description and a 31 x 4 red bar used as a mask image.
 * TearDown calls ForgetEffectHandles so no system or mask outlives a test. The tests cover the
 * particle lifecycle, released, foreign and missing handles that are reported as NULL, handles
 * never being reused after a free, mask hit tests with a hotspot, rotation and scale, and freeing
 * everything when the script state is dropped.
 */
#include <gtest/gtest.h>

#include "core/crash.h"
#include "effects/collision_mask_registry.h"
#include "gfx_script_fixture.h"
#include "script/api/lua_api_effects.h"

namespace {

class EffectsApiTest : public GfxScriptTest {
protected:
    void SetUp() override {
        GfxScriptTest::SetUp();
        WriteImage("dot.png", 8, 8, 0xFFFFFF);
        dir_.Write("fx.txt", "(generator (texture dot) (particle_limit 8) (burst 0 2) (looped 0))");
        std::vector<uint8_t> pixels;
        // 31 * 4 opaque red RGBA pixels, so the whole bar is solid.
        for (int i = 0; i < 31 * 4; ++i) pixels.insert(pixels.end(), {255, 0, 0, 255});
        dir_.Write("bar.png", EncodeImage(FixtureFormat::Png, 31, 4, 4, pixels));
    }
    void TearDown() override {
        ForgetEffectHandles();
        GfxScriptTest::TearDown();
    }
};

TEST_F(EffectsApiTest, AnEffectRunsUntilItsParticlesDie) {
    ASSERT_EQ(Run("fx = gfx_particle_start('fx.txt', 5, 6)"), "");
    EXPECT_EQ(Eval("type(fx)"), "userdata");
    // With no arguments the call returns nil instead of raising an error.
    EXPECT_EQ(Eval("gfx_particle_start()"), "nil");
    EXPECT_EQ(Eval("gfx_particle_update(fx, 0.5)"), "true");
    EXPECT_EQ(Run("gfx_particle_set_pos(fx, 1, 2) gfx_particle_set_angle(fx, 45) gfx_particle_render(fx)"), "");
    EXPECT_EQ(Run("gfx_particle_stop(fx)"), "");
    EXPECT_EQ(Eval("gfx_particle_update(fx, 0.5)"), "true") << "stop leaves the live particles to die out";
    // Passing true kills the live particles at once, so the next update returns false.
    EXPECT_EQ(Run("gfx_particle_stop(fx, true)"), "");
    EXPECT_EQ(Eval("gfx_particle_update(fx, 0.5)"), "false");
    EXPECT_EQ(Run("gfx_particle_restart(fx)"), "");
    EXPECT_EQ(Eval("gfx_particle_update(fx, 0.5)"), "true");
    EXPECT_EQ(Run("gfx_particle_release(fx)"), "");
}

TEST_F(EffectsApiTest, ReleasedStaleAndForeignHandlesReadAsNull) {
    // bitmap is userdata of another kind; fx and mask are released before they are used below.
    ASSERT_EQ(Run("fx = gfx_particle_start('fx.txt') mask = gfx_collision_mask_load('bar') bitmap = "
                  "gfx_create_bitmap(4, 4) gfx_particle_release(fx) gfx_collision_mask_release(mask)"),
              "");
    const char* particleCalls[] = {"restart", "stop", "release", "update", "render", "set_pos", "set_angle"};
    for (const char* call : particleCalls)
        for (const char* handle : {"fx", "bitmap", "nil", "{}"})
            EXPECT_EQ(Run(std::string("gfx_particle_") + call + "(" + handle + ")"),
                      std::string("gfx_particle_") + call + "(NULL)")
                << handle;
    struct MaskCall {
        const char *call, *message;
    };
    // Mask errors name the argument position and its Lua type; test takes the mask as argument 3,
    // and a missing argument reads "no value".
    for (const auto& [call, message] :
         {MaskCall{"release(mask)", "release(NULL): argument 1 (userdata)"}, MaskCall{"size(mask)", "size(NULL): argument 1 (userdata)"},
          MaskCall{"size(bitmap)", "size(NULL): argument 1 (userdata)"}, MaskCall{"test(0, 0, mask)", "test(NULL): argument 3 (userdata)"},
          MaskCall{"test(0, 0, fx)", "test(NULL): argument 3 (userdata)"}, MaskCall{"test(0, 0, nil)", "test(NULL): argument 3 (nil)"},
          MaskCall{"test(mask)", "test(NULL): argument 3 (no value)"}})
        EXPECT_EQ(Run(std::string("gfx_collision_mask_") + call),
                  std::string("gfx_collision_mask_") + message + " is not a live collision mask")
            << call;
    // The released mask was freed, not merely marked dead.
    EXPECT_EQ(CollisionMaskCount(), 0u);
}

// The allocator hands a freed system's memory to the next one: its handle must not follow.
TEST_F(EffectsApiTest, AHandleIsNeverReusedByTheNextObject) {
    ASSERT_EQ(Run("handles, seen = {}, {} "
                  "for i = 1, 20 do handles[i] = {} end "
                  "for i = 1, 20 do "
                  "  handles[i].fx = gfx_particle_start('fx.txt') gfx_particle_release(handles[i].fx) "
                  "  handles[i].mask = gfx_collision_mask_load('bar') gfx_collision_mask_release(handles[i].mask) "
                  "end "
                  "for i = 1, 20 do seen[tostring(handles[i].fx)] = true seen[tostring(handles[i].mask)] = true end "
                  "count = 0 for _ in pairs(seen) do count = count + 1 end "
                  "fx = gfx_particle_start('fx.txt') mask = gfx_collision_mask_load('bar')"),
              "");
    // All 40 handles are distinct, even though each object was freed before the next one was made.
    EXPECT_EQ(Eval("count"), "40");
    // i takes only 1 and 20: the oldest and the newest stale handles.
    for (int i = 1; i <= 20; i += 19) {
        const std::string old = "handles[" + std::to_string(i) + "]";
        EXPECT_EQ(Run("gfx_particle_release(" + old + ".fx)"), "gfx_particle_release(NULL)");
        EXPECT_EQ(Run("gfx_collision_mask_release(" + old + ".mask)"),
                  "gfx_collision_mask_release(NULL): argument 1 (userdata) is not a live collision mask");
    }
    EXPECT_EQ(Eval("gfx_particle_update(fx, 0.1)"), "true") << "the stale releases left the new system alone";
    EXPECT_EQ(Eval("gfx_collision_mask_size(mask)"), "31 4");
    EXPECT_EQ(CollisionMaskCount(), 1u);
}

TEST_F(EffectsApiTest, MasksLoadSizeAndTest) {
    ASSERT_EQ(
        Run("centred = gfx_collision_mask_load('bar') corner = gfx_collision_mask_load('bar.png', 0, 0, 'green')"), "");
    EXPECT_EQ(Eval("gfx_collision_mask_size(centred)"), "31 4");
    EXPECT_EQ(CollisionMaskCount(), 1u);
    // Centred: the hotspot is (15, 2); the first channel word asked for is kept (red).
    EXPECT_EQ(Eval("gfx_collision_mask_test(100 - 15, 100, centred, 100, 100)"), "true");
    // With the hotspot at 100, column 0 lands on x 85, so x 85 hits and x 84, one pixel further
    // left, misses.
    EXPECT_EQ(Eval("gfx_collision_mask_test(100 - 16, 100, centred, 100, 100)"), "false");
    // The corner mask's hotspot is (0, 0), so x 130 is its last column, 30.
    EXPECT_EQ(Eval("gfx_collision_mask_test(100 + 30, 100, corner, 100, 100)"), "true");
    // Rotated by 90, the bar's long side lies along y, so (100, 130) is a hit.
    EXPECT_EQ(Eval("gfx_collision_mask_test(100, 100 + 30, corner, 100, 100, 90)"), "true");
    // At scale 2, column 30 covers x 160 to 161 beyond the hotspot, so 161 still hits.
    EXPECT_EQ(Eval("gfx_collision_mask_test(100 + 61, 100, corner, 100, 100, 0, 2)"), "true");
    // A point far outside the mask misses.
    EXPECT_EQ(Eval("gfx_collision_mask_test(1e30, 100, corner, 100, 100)"), "false");
    EXPECT_EQ(Run("gfx_collision_mask_load()"), "Can't load collision mask from nil");
    EXPECT_EQ(Run("gfx_collision_mask_release(centred) gfx_collision_mask_release(corner)"), "");
    EXPECT_EQ(CollisionMaskCount(), 0u);
}

TEST_F(EffectsApiTest, ANewScriptStateFreesWhatTheOldOneHeld) {
    ASSERT_EQ(Run("fx = gfx_particle_start('fx.txt') mask = gfx_collision_mask_load('bar')"), "");
    EXPECT_EQ(CollisionMaskCount(), 1u);
    // Stands in for dropping the script state: masks are freed, and the old fx handle reads as
    // NULL.
    ForgetEffectHandles();
    EXPECT_EQ(CollisionMaskCount(), 0u);
    EXPECT_EQ(Run("gfx_particle_render(fx)"), "gfx_particle_render(NULL)");
}

}  // namespace
