// Quad drawing and batching, seen from the device: which draws arrive, with what vertices.
#include <cmath>

#include "graphics/d3d_texture.h"
#include "render_fixture.h"

namespace {

using SpriteBatchTest = RenderFixture;

// A recorded vertex back in window pixels (the view offset and depth undone).
struct WindowPoint {
    float x, y, z;
};

// Subtracts the renderer's view offset from x and y and reports z as cameraDistance minus the
// recorded z, so corner positions and depths can be compared across window sizes and render-target
// states.
WindowPoint InWindow(const RenderVertex& v) {
    return {v.x - g_renderer.viewOffsetX, v.y - g_renderer.viewOffsetY, g_renderer.cameraDistance - v.z};
}

// Each quad adds four vertices and two triangles to the pending slot, so 512 quads make 2048
// vertices and 1024 primitives. Nothing reaches the device until FlushBatch, and the one draw
// carries the device texture rather than the texture record.
TEST_F(SpriteBatchTest, QuadsOfOneTextureShareOneDrawUntilTheSlotIsFull) {
    TestTexture t(64, 64);
    for (int i = 0; i < 512; ++i) Quad(&t.record);
    EXPECT_TRUE(device.draws.empty());
    FlushBatch(kAllBatchSlots);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].numVertices, 2048u);
    EXPECT_EQ(device.draws[0].primitiveCount, 1024u);
    EXPECT_EQ(device.draws[0].texture, &t.device);

    // Second round: quad 513 does not fit, so the full 512 go out as one draw while the newcomer
    // waits alone in slot 0 with its 4 vertices.
    device.draws.clear();
    for (int i = 0; i < 513; ++i) Quad(&t.record);
    ASSERT_EQ(device.draws.size(), 1u);  // the 513th flushed the first 512
    EXPECT_EQ(device.draws[0].numVertices, 2048u);
    EXPECT_EQ(PendingBatchVertices(0), 4);
}

// Indices count from the start of the batch: a quad's corners split into triangles (0,1,2) and
// (0,2,3), and the second quad repeats that pattern offset by its first vertex, 4.
TEST_F(SpriteBatchTest, IndicesOfEachQuadFollowItsVertices) {
    Quad(nullptr);
    Quad(nullptr);
    FlushBatch(kAllBatchSlots);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
}

// The batch breaks on the device texture and the addressing mode, not on the record. The alias
// shares a's device texture, so a and alias stay queued together (8 vertices) and only b flushes
// them. The wrapping quad of b then flushes b's clamped quad, and the final flush sends the
// wrapped one with U and V both set to wrap.
TEST_F(SpriteBatchTest, AnotherDeviceTextureOrAddressingModeFlushes) {
    TestTexture a(64, 64), b(64, 64);
    Texture alias;  // another record over the same device texture
    alias.device = D3D_ShareTexture(&a.device);
    alias.width = a.record.width;
    alias.height = a.record.height;
    alias.name = "alias";
    Quad(&a.record);
    Quad(&alias);
    EXPECT_TRUE(device.draws.empty());
    Quad(&b.record);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].numVertices, 8u);
    Quad(&b.record, 1.0003f);  // wraps
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[1].texture, &b.device);
    FlushBatch(kAllBatchSlots);
    ASSERT_EQ(device.draws.size(), 3u);
    EXPECT_EQ(device.draws[1].addressU, static_cast<DWORD>(kAddressClamp));
    EXPECT_EQ(device.draws[2].addressU, static_cast<DWORD>(kAddressWrap));
    EXPECT_EQ(device.draws[2].addressV, static_cast<DWORD>(kAddressWrap));
}

// A small overshoot past 1 (1.0002, 1.00024) is still clamped. By contrast, 1.0003, a negative
// start, a span of 2 or a scroll of 0.5 each select wrap.
TEST_F(SpriteBatchTest, AddressingModeFollowsTheTextureCoordinates) {
    struct Case {
        float u0, u1, scroll;
        DWORD mode;
    };
    const Case cases[] = {{0, 1, 0, kAddressClamp},        {0.25f, 0.75f, 0, kAddressClamp},
                          {0, 1.0002f, 0, kAddressClamp},  {0, 1, 0.5f, kAddressWrap},
                          {-0.5f, 1, 0, kAddressWrap},     {0, 1.0003f, 0, kAddressWrap},
                          {0, 1.00024f, 0, kAddressClamp}, {0, 2, 0, kAddressWrap}};
    for (const Case& c : cases) {
        device.draws.clear();
        // An 8 by 8 untextured white quad at the origin, with only u0, u1 and the scroll changing
        // per case.
        DrawTexturedQuad(0, 0, 0, 8, 8, c.u0, 0, c.u1, 1, nullptr, 0, 1, 1, 1, nullptr, 0, 0, c.scroll, 0, 0, 0);
        FlushBatch(kAllBatchSlots);
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_EQ(device.draws[0].addressU, c.mode) << c.u0 << ".." << c.u1 << " scroll " << c.scroll;
    }
}

// Pixels are counted as width × height × |scaleX| × scaleY and truncated: 10·20·1.5 = 300 despite
// the negative scale, and 3·3·0.5·0.5 = 2.25 gives 2. The alpha-0 quad adds no image, pixel or
// triangle and is not counted as skipped. The two counted quads share one untextured batch, so
// their 4 triangles go out in a single call.
TEST_F(SpriteBatchTest, StatisticsCountQuadsAreaTrianglesAndCalls) {
    g_renderer.statistics = DrawStatistics{};
    DrawTexturedQuad(0, 0, 0, 10, 20, 0, 0, 1, 1, nullptr, 0, 1, -1.5f, 1, nullptr, 0, 0, 0, 0, 0, 0);
    DrawTexturedQuad(0, 0, 0, 3, 3, 0, 0, 1, 1, nullptr, 0, 0.5f, 0.5f, 0.5f, nullptr, 0, 0, 0, 0, 0, 0);
    DrawTexturedQuad(0, 0, 0, 50, 50, 0, 0, 1, 1, nullptr, 0, 0.0f, 1, 1, nullptr, 0, 0, 0, 0, 0, 0);  // alpha 0
    FlushBatch(kAllBatchSlots);
    const DrawStatistics& s = g_renderer.statistics;
    EXPECT_EQ(s.imagesDrawn, 2);
    EXPECT_EQ(s.imagesSkipped, 0);
    EXPECT_EQ(s.pixelsDrawn, 300 + 2);  // trunc(10*20*1.5) + trunc(3*3*0.25)
    EXPECT_EQ(s.trianglesDrawn, 4);
    EXPECT_EQ(s.drawCalls, 1);
    // The counters are read again through the same reference after ResetFrameStatistics, so their
    // sum must be 0.
    ResetFrameStatistics();
    EXPECT_EQ(s.imagesDrawn + s.pixelsDrawn + s.trianglesDrawn + s.drawCalls, 0);
}

// A 32×16 quad at (100, 50) and depth 10 samples the texture's top-left quarter. Its x and y
// arrive shifted by -512 and -384, and its depth arrives as z 190. Each u and v gains half a texel
// (0.5/64 and 0.5/32). Alpha 0.5 packs as 0x7F (127.5 truncated), above red 0xFF0000.
TEST_F(SpriteBatchTest, VerticesReachTheDeviceInViewSpaceWithHalfTexelOffsets) {
    TestTexture t(64, 32);
    const float red[3] = {1, 0, 0};
    DrawTexturedQuad(100, 50, 10, 32, 16, 0, 0, 0.5f, 0.5f, &t.record, 0, 0.5f, 1, 1, red, 0, 0, 0, 0, 0, 0);
    FlushBatch(kAllBatchSlots);
    ASSERT_EQ(device.draws.size(), 1u);
    const auto& v = device.draws[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    const float expected[4][4] = {{100, 50, 0, 0}, {132, 50, 0.5f, 0}, {132, 66, 0.5f, 0.5f}, {100, 66, 0, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0] - 512) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1] - 384) << i;
        EXPECT_FLOAT_EQ(v[i].z, 190.0f) << i;
        EXPECT_FLOAT_EQ(v[i].u, expected[i][2] + 0.5f / 64) << i;
        EXPECT_FLOAT_EQ(v[i].v, expected[i][3] + 0.5f / 32) << i;
        EXPECT_EQ(v[i].color, 0x7FFF0000u) << i;
    }
}

// Without a texture no half-texel offset is added, so the far corner keeps u and v of exactly 1.
TEST_F(SpriteBatchTest, UntexturedQuadsGetNoHalfTexelOffset) {
    Quad(nullptr);
    FlushBatch(kAllBatchSlots);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].texture, nullptr);
    EXPECT_FLOAT_EQ(device.draws[0].vertices[2].u, 1.0f);
    EXPECT_FLOAT_EQ(device.draws[0].vertices[2].v, 1.0f);
}

// The pivot (20, 10) lands on the position (200, 100), and the corners turn 90 degrees about it:
// offset (x, y) becomes (-y, x). For example, right-top (20, -10) goes to (10, 20), which gives
// (210, 120).
TEST_F(SpriteBatchTest, RotationAndPivotPlaceTheCorners) {
    DrawTexturedQuad(200, 100, 0, 40, 20, 0, 0, 1, 1, nullptr, 90, 1, 1, 1, nullptr, 20, 10, 0, 0, 0, 0);
    FlushBatch(kAllBatchSlots);
    ASSERT_EQ(device.draws.size(), 1u);
    // Left-top (-20, -10) turns to (10, -20) about the pivot.
    const float expected[4][2] = {{210, 80}, {210, 120}, {190, 120}, {190, 80}};
    for (int i = 0; i < 4; ++i) {
        const WindowPoint p = InWindow(device.draws[0].vertices[i]);
        EXPECT_NEAR(p.x, expected[i][0], 1e-3f) << i;
        EXPECT_NEAR(p.y, expected[i][1], 1e-3f) << i;
    }
}

// Flipping x moves the pivot across the 40-wide quad to 40 - 10 = 30. The left edge then lands at
// 100 - 30 = 70 and the right at 110, and u0 and u1 trade places so the picture mirrors too.
TEST_F(SpriteBatchTest, NegativeScaleMirrorsAboutThePivotAndSwapsTheTexture) {
    DrawTexturedQuad(100, 100, 0, 40, 20, 0.25f, 0, 0.75f, 1, nullptr, 0, 1, -1, 1, nullptr, 10, 0, 0, 0, 0, 0);
    FlushBatch(kAllBatchSlots);
    ASSERT_EQ(device.draws.size(), 1u);
    const auto& v = device.draws[0].vertices;
    EXPECT_FLOAT_EQ(InWindow(v[0]).x, 70);  // the pivot becomes 40 - 10 = 30
    EXPECT_FLOAT_EQ(InWindow(v[1]).x, 110);
    EXPECT_FLOAT_EQ(v[0].u, 0.75f);
    EXPECT_FLOAT_EQ(v[1].u, 0.25f);
}

// Each channel is clamped to 0..1, scaled by 255 and truncated, and NaN counts as 0. So 0.5 gives
// 0x7F, 0.2 gives 51 = 0x33, alpha 1.5 gives 0xFF and -0.5 gives 0. A null colour means white.
// Corners 0 and 3 must carry the same packed value.
TEST_F(SpriteBatchTest, ColoursAndAlphaAreClampedIntoTheVertexColour) {
    const float nan = std::nanf("");
    struct Case {
        float rgb[3];
        bool white;
        float alpha;
        uint32_t color;
    };
    const Case cases[] = {{{0, 0, 0}, true, 1.5f, 0xFFFFFFFFu},        {{1, 0.5f, 0}, false, 1, 0xFFFF7F00u},
                          {{2, -1, 0.2f}, false, -0.5f, 0x00FF0033u},  {{nan, 1, nan}, false, nan, 0x0000FF00u},
                          {{0, 0, 0}, true, 0.25f, 0x3FFFFFFFu}};
    for (const Case& c : cases) {
        device.draws.clear();
        DrawTexturedQuad(0, 0, 0, 8, 8, 0, 0, 1, 1, nullptr, 0, c.alpha, 1, 1, c.white ? nullptr : c.rgb, 0, 0, 0, 0,
                         0, 0);
        FlushBatch(kAllBatchSlots);
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_EQ(device.draws[0].vertices[0].color, c.color) << std::hex << c.color;
        EXPECT_EQ(device.draws[0].vertices[3].color, c.color) << std::hex << c.color;
    }
}

// At 1280×720, positions outside a render target are scaled by 0.9375 and moved right by 160, so
// corner (-16, 84) lands at (145, 78.75). With a render target active, the same quad keeps its raw
// corner.
TEST_F(SpriteBatchTest, LetterboxMapsQuadsOnlyOutsideRenderTargets) {
    UseWindow(1280, 720);
    Quad(nullptr, 1.0f, 0.0f);
    FlushBatch(kAllBatchSlots);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_FLOAT_EQ(InWindow(device.draws[0].vertices[0]).x, -16 * 0.9375f + 160);
    EXPECT_FLOAT_EQ(InWindow(device.draws[0].vertices[0]).y, 84 * 0.9375f);

    g_renderer.renderTargetActive = true;
    Quad(nullptr, 1.0f, 0.0f);
    FlushBatch(kAllBatchSlots);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_FLOAT_EQ(InWindow(device.draws[1].vertices[0]).x, -16);
    EXPECT_FLOAT_EQ(InWindow(device.draws[1].vertices[0]).y, 84);
}

// A primitive drawn after queued quads is drawn after them, and lands where a quad of
// the same corners lands, in the window and in a render target: its caller neither
// flushes nor maps.
TEST_F(SpriteBatchTest, TrianglesGoOverQueuedQuadsAndThroughTheLetterbox) {
    UseWindow(1280, 720);
    TestTexture t(64, 64);
    const RenderVertex corner[3] = {{84, 84, 0, 0xFFFFFFFF, 0, 0}, {116, 84, 0, 0xFFFFFFFF, 1, 0},
                                    {84, 116, 0, 0xFFFFFFFF, 0, 1}};
    const uint16_t indices[3] = {0, 1, 2};
    // Runs once for the window and once for a render target, queuing the same textured quad each
    // time.
    for (const bool inTarget : {false, true}) {
        device.draws.clear();
        g_renderer.renderTargetActive = inTarget;
        Quad(&t.record);  // corners (84, 84) to (116, 116), still queued
        // DrawTriangles first sends the pending quad, so the quad is draw 0 and slot 0 ends empty.
        // The triangle's first vertex shares the quad's top-left corner (84, 84), which maps to
        // 84·0.9375 + 160 = 238.75 in the window and stays 84 in a target.
        DrawTriangles(corner, 3, indices, 3, nullptr, kAddressClamp, nullptr);
        ASSERT_EQ(device.draws.size(), 2u) << inTarget;
        EXPECT_EQ(device.draws[0].texture, &t.device) << "the queued quad first";
        EXPECT_EQ(device.draws[1].texture, nullptr);
        EXPECT_EQ(PendingBatchVertices(0), 0);
        const WindowPoint quad = InWindow(device.draws[0].vertices[0]);
        const WindowPoint triangle = InWindow(device.draws[1].vertices[0]);
        EXPECT_FLOAT_EQ(triangle.x, quad.x) << inTarget;
        EXPECT_FLOAT_EQ(triangle.y, quad.y) << inTarget;
        EXPECT_FLOAT_EQ(triangle.x, inTarget ? 84 : 84 * 0.9375f + 160) << inTarget;
    }
}

// The same tilted quad drawn at two window sizes: the second picture must be the first
// one scaled by the letterbox, depth included.
TEST_F(SpriteBatchTest, TiltedQuadLandsInTheSamePlaceAtEveryWindowSize) {
    // A 64×48 quad turned 30 degrees with nonzero final two arguments; the loop below checks that
    // this gives some corner a depth beyond 1. The lambda returns the corners in window terms.
    auto draw = [&] {
        device.draws.clear();
        DrawTexturedQuad(300, 200, 0, 64, 48, 0, 0, 1, 1, nullptr, 30, 1, 1, 1, nullptr, 32, 24, 0, 0, 40, 25);
        FlushBatch(kAllBatchSlots);
        std::vector<WindowPoint> points;
        for (const RenderVertex& v : device.draws.at(0).vertices) points.push_back(InWindow(v));
        return points;
    };
    const std::vector<WindowPoint> native = draw();
    UseWindow(1280, 720);
    const std::vector<WindowPoint> boxed = draw();
    // Guards the depth comparison so it cannot pass with every z at 0.
    bool tilted = false;
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(boxed[i].x, native[i].x * 0.9375f + 160, 1e-3f) << i;
        EXPECT_NEAR(boxed[i].y, native[i].y * 0.9375f, 1e-3f) << i;
        EXPECT_NEAR(boxed[i].z, native[i].z, 1e-3f) << i;
        tilted = tilted || std::fabs(native[i].z) > 1.0f;
    }
    EXPECT_TRUE(tilted);
}

// Points come as pointer pairs, with (a[i], b[i]) as one point. Turning 90 degrees about (0, 0)
// sends (1, 0) to (0, 1) and (0, 1) to (-1, 0).
TEST(RotateQuadTest, TurnsPairsAboutTheCentre) {
    float a[4] = {1, 0, 0, 5}, b[4] = {0, 1, 0, 5};
    float* first[4] = {&a[0], &a[1], &a[2], &a[3]};
    float* second[4] = {&b[0], &b[1], &b[2], &b[3]};
    RotateQuad(first, second, 90, 0, 0);
    EXPECT_NEAR(a[0], 0, 1e-6f);
    EXPECT_NEAR(b[0], 1, 1e-6f);
    EXPECT_NEAR(a[1], -1, 1e-6f);
    EXPECT_NEAR(b[1], 0, 1e-6f);
    // The first call turned (5, 5) into (-5, 5); an angle of 0 about (100, 100) must leave it
    // there.
    RotateQuad(first, second, 0, 100, 100);  // no angle, no change
    EXPECT_NEAR(a[3], -5, 1e-5f);
    EXPECT_NEAR(b[3], 5, 1e-5f);
}

// With the batch buffers freed, each quad goes to the device on its own and counts as a draw call.
TEST_F(SpriteBatchTest, WithoutBatchSlotsEveryQuadIsDrawnAtOnce) {
    FreeBatchBuffers();
    Quad(nullptr);
    Quad(nullptr);
    EXPECT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(g_renderer.statistics.drawCalls, 2);
}

// Both out-of-range slots, -3 and 50, feed slot 0, so two quads leave 8 vertices there.
TEST_F(SpriteBatchTest, ScriptChosenSlotsStayInsideTheBatch) {
    SelectCurrentBatchSlot(-3);
    Quad(nullptr);
    SelectCurrentBatchSlot(50);
    Quad(nullptr);
    EXPECT_EQ(PendingBatchVertices(0), 8);
}

// LockVertices hands out at most kClientVertexCapacity vertices and returns null for more or for a
// negative count. DrawTriangles with more vertices than that draws nothing.
TEST_F(SpriteBatchTest, OversizedLocksAreRefusedNotWrittenPast) {
    EXPECT_EQ(LockVertices(kClientVertexCapacity + 1), nullptr);
    EXPECT_EQ(LockVertices(-1), nullptr);
    EXPECT_NE(LockVertices(kClientVertexCapacity), nullptr);
    std::vector<RenderVertex> many(kClientVertexCapacity + 100, RenderVertex{});
    std::vector<uint16_t> indices(300, 0);
    DrawTriangles(many.data(), static_cast<int>(many.size()), indices.data(), 300, nullptr, kAddressClamp, nullptr);
    EXPECT_TRUE(device.draws.empty());
}

// Index 4 points past the 4 given vertices, so the whole draw is dropped.
TEST_F(SpriteBatchTest, IndicesPastTheLockedVerticesAreRefused) {
    const RenderVertex quad[4] = {};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 4};
    DrawTriangles(quad, 4, indices, 6, nullptr, kAddressClamp, nullptr);
    EXPECT_TRUE(device.draws.empty());
}

// Hand-written locked vertices are converted before drawing: x becomes 10 - 512. The second
// conversion finds nothing left, so u is still 0.0. BindTexture also records the texture as the
// renderer's currentTexture.
TEST_F(SpriteBatchTest, LockedVerticesAreConvertedOnceAndDrawn) {
    TestTexture t(16, 16);
    RenderVertex* v = LockVertices(4);
    ASSERT_NE(v, nullptr);
    for (int i = 0; i < 4; ++i) v[i] = {10.0f * i, 5, 0, 0xFFFFFFFF, 0, 0};
    BindTexture(&t.record, kAddressClamp);
    ConvertLockedVertices(false);
    ConvertLockedVertices(true);  // nothing left to convert
    DrawIndexed(kQuadIndices, 6);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_FLOAT_EQ(device.draws[0].vertices[1].x, 10 - 512);
    EXPECT_FLOAT_EQ(device.draws[0].vertices[1].u, 0.0f);
    EXPECT_EQ(g_renderer.currentTexture, &t.record);
}

// The sprite spans x 32..96 and y 16..48 of a 128×64 texture. So u 0..1 maps to 0.25..0.75 and v 1
// maps to 48/64 = 0.75, each plus half a texel.
TEST_F(SpriteBatchTest, DrawTrianglesRemapsIntoTheNamedSprite) {
    TestTexture t(128, 64);
    t.record.sprites.push_back({"idle", 32, 16, 64, 32, 0, 0});
    const RenderVertex quad[4] = {{0, 0, 0, 0xFFFFFFFF, 0, 0}, {8, 0, 0, 0xFFFFFFFF, 1, 0},
                                  {8, 8, 0, 0xFFFFFFFF, 1, 1}, {0, 8, 0, 0xFFFFFFFF, 0, 1}};
    DrawTriangles(quad, 4, kQuadIndices, 6, &t.record, kAddressClamp, "idle");
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_FLOAT_EQ(device.draws[0].vertices[0].u, 0.25f + 0.5f / 128);
    EXPECT_FLOAT_EQ(device.draws[0].vertices[2].u, 0.75f + 0.5f / 128);
    EXPECT_FLOAT_EQ(device.draws[0].vertices[2].v, 0.75f + 0.5f / 64);
}

// The sprite's 64×32 size and pivot (32, 30) put the top-left corner at (100 - 32, 100 - 30) =
// (68, 70) and the far corner at x 68 + 64 = 132. The u at the far corner is 64/128 plus half a
// texel.
TEST_F(SpriteBatchTest, DrawSpriteUsesTheSpriteSizeAndPivot) {
    TestTexture t(128, 64);
    t.record.sprites.push_back({"idle", 0, 0, 64, 32, 32, 30});
    DrawSprite(&t.record, "idle", 100, 100, 0, 0, 1, 1, 1, nullptr, 0, 0, 0, 0);
    FlushBatch(kAllBatchSlots);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_FLOAT_EQ(InWindow(device.draws[0].vertices[0]).x, 68);
    EXPECT_FLOAT_EQ(InWindow(device.draws[0].vertices[0]).y, 70);
    EXPECT_FLOAT_EQ(InWindow(device.draws[0].vertices[2]).x, 132);
    EXPECT_FLOAT_EQ(device.draws[0].vertices[2].u, 0.5f + 0.5f / 128);
}

}  // namespace
