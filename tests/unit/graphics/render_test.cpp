// The front end: letterbox, projection, word tables, colour texts, state setters, frame bracket.
#include <algorithm>
#include <climits>
#include <cmath>

#include "core/input.h"
#include "graphics/hex_color.h"
#include "render_fixture.h"

namespace {

// One expected result for a window size, a virtual screen size and the aspect-correction switch;
// scale is the single factor shared by both axes, and workWidth and workHeight are the area
// drawing uses.
struct LetterboxCase {
    int windowWidth, windowHeight, virtualWidth, virtualHeight;
    bool correction;
    float scale, offsetX, offsetY;
    int workWidth, workHeight;
};

class LetterboxTest : public testing::TestWithParam<LetterboxCase> {};

TEST_P(LetterboxTest, ScalesAndCentresTheVirtualScreen) {
    const LetterboxCase& c = GetParam();
    InitRenderGlobals();
    g_renderer.windowWidth = c.windowWidth;
    g_renderer.windowHeight = c.windowHeight;
    g_renderer.virtualWidth = c.virtualWidth;
    g_renderer.virtualHeight = c.virtualHeight;
    g_renderer.aspectCorrection = c.correction;
    // UpdateViewportScale reads the five fields set above, so they must all be in place before it
    // runs; it also feeds g_input.viewport, which is checked below.
    UpdateViewportScale();
    EXPECT_FLOAT_EQ(g_renderer.scaleX, c.scale);
    EXPECT_FLOAT_EQ(g_renderer.scaleY, c.scale);
    EXPECT_FLOAT_EQ(g_renderer.offsetX, c.offsetX);
    EXPECT_FLOAT_EQ(g_renderer.offsetY, c.offsetY);
    EXPECT_EQ(g_renderer.workWidth, c.workWidth);
    EXPECT_EQ(g_renderer.workHeight, c.workHeight);
    // Window input is mapped into the same drawing area.
    const InputViewport& view = g_input.viewport;
    EXPECT_FLOAT_EQ(view.scale_x, c.scale);
    EXPECT_FLOAT_EQ(view.scale_y, c.scale);
    EXPECT_FLOAT_EQ(view.offset_x, c.offsetX);
    EXPECT_FLOAT_EQ(view.offset_y, c.offsetY);
    EXPECT_FLOAT_EQ(view.work_width, static_cast<float>(c.workWidth));
    EXPECT_FLOAT_EQ(view.work_height, static_cast<float>(c.workHeight));
}

// Worked case one: min(1280/1024, 720/768) = 0.9375, 1024 * 0.9375 = 960, (1280 - 960) / 2 = 160.
// Without correction the work area is the window at scale 1. The last case shows that a zero or
// negative virtual size is taken as 1 by 1, so scale = min(1280, 720) = 720 and offsetX = (1280 -
// 720) / 2 = 280.
INSTANTIATE_TEST_SUITE_P(Windows, LetterboxTest,
                         testing::Values(LetterboxCase{1280, 720, 1024, 768, true, 0.9375f, 160, 0, 1024, 768},
                                         LetterboxCase{1024, 768, 1024, 768, true, 1, 0, 0, 1024, 768},
                                         LetterboxCase{1536, 768, 1024, 768, true, 1, 256, 0, 1024, 768},
                                         LetterboxCase{1024, 1024, 1024, 768, true, 1, 0, 128, 1024, 768},
                                         LetterboxCase{800, 700, 1024, 768, true, 0.78125f, 0, 50, 1024, 768},
                                         LetterboxCase{1280, 720, 1024, 768, false, 1, 0, 0, 1280, 720},
                                         LetterboxCase{1280, 720, 0, -5, true, 720, 280, 0, 1, 1}));

// Where a point of the drawing plane lands in a target of width x height pixels.
void Project(const float m[16], float x, float y, float z, float width, float height, float& sx, float& sy,
             float& depth) {
    // The plane is shifted so the target's centre is the origin, and vz = 200 - z puts a point at
    // z 0 at distance 200 from the eye; raising z brings it nearer.
    const float vx = x - width / 2, vy = y - height / 2, vz = 200.0f - z;
    // Row-vector convention: the point is multiplied by the matrix from the left, so it takes
    // elements 0, 4, 8 and 12 for the first output.
    const float cx = vx * m[0] + vy * m[4] + vz * m[8] + m[12];
    const float cy = vx * m[1] + vy * m[5] + vz * m[9] + m[13];
    const float cz = vx * m[2] + vy * m[6] + vz * m[10] + m[14];
    const float cw = vx * m[3] + vy * m[7] + vz * m[11] + m[15];
    sx = (cx / cw + 1.0f) * width / 2;
    // Clip-space y points up, so it is flipped to give y growing downward in pixels.
    sy = (1.0f - cy / cw) * height / 2;
    depth = cz / cw;
}

TEST(ProjectionTest, DrawingPlaneMapsPixelForPixelWithYDown) {
    InitRenderGlobals();
    float m[16];
    const float k = 1.0f / 200.0f;
    // With near = 1 and extents of 640 * k by 360 * k, the frustum at distance 200 is exactly 1280
    // by 720 wide, so the z = 0 plane maps one unit to one pixel. Top is positive and bottom
    // negative to match the flipped y in Project.
    MatrixPerspectiveOffCenter(m, -k * 640, k * 640, k * 360, -k * 360, 1.0f, 100000.0f);
    const float points[][2] = {{0, 0}, {1280, 720}, {100.5f, 600.25f}, {640, 360}};
    for (const auto& p : points) {
        float sx, sy, depth;
        Project(m, p[0], p[1], 0, 1280, 720, sx, sy, depth);
        EXPECT_NEAR(sx, p[0], 1e-3f);
        EXPECT_NEAR(sy, p[1], 1e-3f);
        EXPECT_GT(depth, 0.0f);
        EXPECT_LT(depth, 1.0f);
    }
    // A lifted point comes nearer: it moves away from the centre and its depth shrinks.
    float sx, sy, nearDepth, farDepth;
    // At z 100 the distance halves, so offsets from the centre double: corner (1280, 720) is 640
    // right of the centre and lands at 640 + 1280.
    Project(m, 1280, 720, 100, 1280, 720, sx, sy, nearDepth);
    EXPECT_NEAR(sx, 640 + 640 * 2, 1e-2f);
    EXPECT_NEAR(sy, 360 + 360 * 2, 1e-2f);
    Project(m, 1280, 720, 0, 1280, 720, sx, sy, farDepth);
    EXPECT_LT(nearDepth, farDepth);
}

TEST_F(RenderFixture, SetProjectionLoadsTheMatrixAndViewOffsets) {
    // For a 256 by 128 target the view offsets are minus half the size, and the extents are 128 /
    // 200 = 0.64 and 64 / 200 = 0.32.
    SetProjection(true, 256, 128);
    EXPECT_FLOAT_EQ(g_renderer.viewOffsetX, -128);
    EXPECT_FLOAT_EQ(g_renderer.viewOffsetY, -64);
    float expected[16];
    MatrixPerspectiveOffCenter(expected, -0.64f, 0.64f, 0.32f, -0.32f, 1.0f, 100000.0f);
    // The device matrix is stored as rows of four, so flat index i reads row i / 4 and column i %
    // 4.
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(device.projection.m[i / 4][i % 4], expected[i]) << i;
}

// Matching ignores case. An unknown or null word gives a different fallback in each table: INT_MAX
// for blend factors, 7 (always) for compare functions and 1 (none) for cull modes.
TEST(WordTablesTest, WordsGiveTheirCodes) {
    EXPECT_EQ(ParseBlendFactor("ZERO"), 1);
    EXPECT_EQ(ParseBlendFactor("invsrcalpha"), 6);
    EXPECT_EQ(ParseBlendFactor("InvDestColor"), 10);
    EXPECT_EQ(ParseBlendFactor(nullptr), INT_MAX);
    EXPECT_EQ(ParseBlendFactor("SRC_ALPHA"), INT_MAX);
    EXPECT_EQ(ParseCompareFunc("never"), 0);
    EXPECT_EQ(ParseCompareFunc("GREATEREQUAL"), 6);
    EXPECT_EQ(ParseCompareFunc("always"), 7);
    EXPECT_EQ(ParseCompareFunc(nullptr), 7);
    EXPECT_EQ(ParseCompareFunc("sometimes"), 7);
    EXPECT_EQ(ParseCullMode("none"), 1);
    EXPECT_EQ(ParseCullMode("back"), 2);
    EXPECT_EQ(ParseCullMode("FRONT"), 3);
    EXPECT_EQ(ParseCullMode("sideways"), 1);
    EXPECT_EQ(ParseCullMode(nullptr), 1);
}

// Any character that is not a hex digit counts as 15, as "G" and "z1" show, while a leading '#'
// adds nothing. An empty text gives 0.
TEST(ColourTextTest, HexDigitsReadFromTheRight) {
    EXPECT_EQ(ParseHexColor("ff8000"), 0xFF8000);
    EXPECT_EQ(ParseHexColor("#ff8000"), 0xFF8000);
    EXPECT_EQ(ParseHexColor("FF8000"), 0xFF8000);
    EXPECT_EQ(ParseHexColor("G"), 15);
    EXPECT_EQ(ParseHexColor("z1"), 15 * 16 + 1);
    EXPECT_EQ(ParseHexColor(""), 0);
    EXPECT_EQ(static_cast<uint32_t>(ParseHexColor("1ffffffff")), 0xFFFFFFFFu);  // wraps modulo 2^32
}

// Alpha is clamped to 0..1 and scaled to a byte, so 0.5 gives 0x80 and NaN gives 0. The colour's
// own top byte is always replaced, and a colour text, when given, takes the place of the number.
TEST(ColourTextTest, MakeColorClampsAlphaIntoTheTopByte) {
    EXPECT_EQ(MakeColorARGB(nullptr, 0x123456, 2.0f), 0xFF123456u);
    EXPECT_EQ(MakeColorARGB(nullptr, 0x123456, -1.0f), 0x00123456u);
    EXPECT_EQ(MakeColorARGB("ff8000", 0x123456, 0.5f), 0x80FF8000u);
    EXPECT_EQ(MakeColorARGB(nullptr, 0xAB123456, 1.0f), 0xFF123456u);
    EXPECT_EQ(MakeColorARGB(nullptr, 0x123456, std::nanf("")), 0x00123456u);
}

// One setter under test. flushes says whether a queued quad must be drawn before any state
// changes, states holds values to find on the device afterwards, and untouched lists states that
// must never be written.
struct SetterCase {
    const char* name;
    void (*apply)();
    bool flushes;
    std::map<DWORD, DWORD> states;  // expected afterwards
    std::vector<DWORD> untouched;   // render states the setter must not set
};

class StateSetterTest : public RenderFixture, public testing::WithParamInterface<SetterCase> {};

TEST_P(StateSetterTest, SetsItsStatesAndFlushesFirst) {
    const SetterCase& c = GetParam();
    // A quad is queued first so a flushing setter has something to send. stateOrder is then
    // cleared so only the setter's own writes are counted.
    Quad(nullptr);
    device.stateOrder.clear();
    c.apply();
    ASSERT_EQ(device.draws.size(), c.flushes ? 1u : 0u);
    // The pending quad went out before the setter changed anything.
    if (c.flushes) {
        EXPECT_TRUE(device.draws[0].states.empty());
    }
    for (const auto& [state, value] : c.states) EXPECT_EQ(device.states[state], value) << "state " << state;
    for (DWORD state : c.untouched)
        EXPECT_EQ(std::count(device.stateOrder.begin(), device.stateOrder.end(), state), 0) << "state " << state;
}

// Blend modes 0 to 4 give ONE/ZERO without blending, SRCALPHA/INVSRCALPHA, SRCALPHA/ONE, ONE/ONE,
// and ONE/ONE with the MAX operation. An unknown mode keeps the ONE/ZERO factors but leaves
// blending on. The mask (true, false, true, false) gives red 1 + blue 4 = 5. Compare code 7 turns
// the alpha test off without writing its function or reference, and code 4 becomes D3DCMP_GREATER.
// Without a depth buffer, SetDepthTest writes no depth state. Back culling removes
// counter-clockwise triangles and front culling removes clockwise ones. The name lambda turns each
// case name into the test name, so names must stay unique.
INSTANTIATE_TEST_SUITE_P(
    Setters, StateSetterTest,
    testing::Values(
        SetterCase{"BlendFunc", [] { SetBlendFunc(3, 9); }, true, {{D3DRS_SRCBLEND, 3}, {D3DRS_DESTBLEND, 9}}, {}},
        SetterCase{"BlendFuncKeepsUnknownFactor", [] { SetBlendFunc(INT_MAX, 2); }, true, {{D3DRS_DESTBLEND, 2}},
                   {D3DRS_SRCBLEND}},
        SetterCase{"BlendModeNone", [] { SetBlendMode(0); }, true,
                   {{D3DRS_SRCBLEND, 2}, {D3DRS_DESTBLEND, 1}, {D3DRS_ALPHABLENDENABLE, 0}, {D3DRS_BLENDOP, 1}}, {}},
        SetterCase{"BlendModeAlpha", [] { SetBlendMode(1); }, true,
                   {{D3DRS_SRCBLEND, 5}, {D3DRS_DESTBLEND, 6}, {D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_BLENDOP, 1}}, {}},
        SetterCase{"BlendModeAdd", [] { SetBlendMode(2); }, true,
                   {{D3DRS_SRCBLEND, 5}, {D3DRS_DESTBLEND, 2}, {D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_BLENDOP, 1}}, {}},
        SetterCase{"BlendModeSum", [] { SetBlendMode(3); }, true,
                   {{D3DRS_SRCBLEND, 2}, {D3DRS_DESTBLEND, 2}, {D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_BLENDOP, 1}}, {}},
        SetterCase{"BlendModeMax", [] { SetBlendMode(4); }, true,
                   {{D3DRS_SRCBLEND, 2}, {D3DRS_DESTBLEND, 2}, {D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_BLENDOP, 5}}, {}},
        SetterCase{"BlendModeUnknownActsAsNoneWithBlending", [] { SetBlendMode(9); }, true,
                   {{D3DRS_SRCBLEND, 2}, {D3DRS_DESTBLEND, 1}, {D3DRS_ALPHABLENDENABLE, 1}, {D3DRS_BLENDOP, 1}}, {}},
        SetterCase{"ColorMaskDoesNotFlush", [] { SetColorMask(true, false, true, false); }, false,
                   {{D3DRS_COLORWRITEENABLE, 5}}, {}},
        SetterCase{"AlphaTestOff", [] { SetAlphaTest(7, 99); }, true, {{D3DRS_ALPHATESTENABLE, 0}},
                   {D3DRS_ALPHAFUNC, D3DRS_ALPHAREF}},
        SetterCase{"AlphaTestGreater", [] { SetAlphaTest(4, 128); }, true,
                   {{D3DRS_ALPHATESTENABLE, 1}, {D3DRS_ALPHAFUNC, D3DCMP_GREATER}, {D3DRS_ALPHAREF, 128}}, {}},
        SetterCase{"DepthTestWithoutDepthBufferOnlyFlushes", [] { SetDepthTest(true); }, true, {},
                   {D3DRS_ZENABLE, D3DRS_ZWRITEENABLE, D3DRS_ZFUNC}},
        SetterCase{"DepthTestOn",
                   [] {
                       g_renderer.zbuffer = true;
                       SetDepthTest(true);
                   },
                   true, {{D3DRS_ZENABLE, 1}, {D3DRS_ZWRITEENABLE, 1}, {D3DRS_ZFUNC, D3DCMP_LESSEQUAL}}, {}},
        SetterCase{"DepthTestOff",
                   [] {
                       g_renderer.zbuffer = true;
                       SetDepthTest(false);
                   },
                   true, {{D3DRS_ZENABLE, 0}, {D3DRS_ZWRITEENABLE, 0}, {D3DRS_ZFUNC, D3DCMP_ALWAYS}}, {}},
        SetterCase{"CullBackRemovesCounterClockwise", [] { SetCullMode(2); }, true, {{D3DRS_CULLMODE, D3DCULL_CCW}},
                   {}},
        SetterCase{"CullFrontRemovesClockwise", [] { SetCullMode(3); }, true, {{D3DRS_CULLMODE, D3DCULL_CW}}, {}},
        SetterCase{"CullOther", [] { SetCullMode(7); }, true, {{D3DRS_CULLMODE, D3DCULL_NONE}}, {}}),
    [](const testing::TestParamInfo<SetterCase>& info) { return std::string(info.param.name); });

// A second BeginScene while one is open returns true without opening another device scene.
TEST_F(RenderFixture, BeginSceneOpensTheDeviceSceneOnce) {
    SelectCurrentBatchSlot(0);
    EXPECT_TRUE(BeginScene());
    EXPECT_TRUE(BeginScene());
    EXPECT_EQ(device.scenesBegun, 1);
    EndScene();
    EXPECT_FALSE(g_renderer.sceneBegun);
    EXPECT_EQ(device.scenesEnded, 1);
}

// A lost device, as reported by the cooperative-level check, makes BeginScene fail and leaves the
// scene flag clear.
TEST_F(RenderFixture, BeginSceneFailsWhileTheDeviceIsLost) {
    device.cooperative = D3DERR_DEVICELOST;
    EXPECT_FALSE(BeginScene());
    EXPECT_FALSE(g_renderer.sceneBegun);
    EXPECT_EQ(device.scenesBegun, 0);
}

TEST_F(RenderFixture, EndSceneDrawsWhatIsPending) {
    ASSERT_TRUE(BeginScene());
    Quad(nullptr);
    EndScene();
    EXPECT_EQ(device.draws.size(), 1u);
}

// The depth buffer is cleared only when zbuffer is set, and it is cleared to 1.0, the far end of
// the 0..1 depth range.
TEST_F(RenderFixture, ClearScreenClearsDepthToTheFarEndOfTheRange) {
    EXPECT_TRUE(ClearScreen());
    EXPECT_EQ(device.lastClearFlags, D3DCLEAR_TARGET);
    g_renderer.zbuffer = true;
    EXPECT_TRUE(ClearScreen());
    EXPECT_EQ(device.lastClearFlags, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
    EXPECT_FLOAT_EQ(device.lastClearZ, 1.0f);
}

TEST_F(RenderFixture, DefaultBlendStateIsSourceAlphaOver) {
    // The max mode is set first so that every one of the four checked states has to be rewritten
    // by SetDefaultBlendState.
    SetBlendMode(kBlendMax);
    SetDefaultBlendState();
    EXPECT_EQ(device.states[D3DRS_SRCBLEND], D3DBLEND_SRCALPHA);
    EXPECT_EQ(device.states[D3DRS_DESTBLEND], D3DBLEND_INVSRCALPHA);
    EXPECT_EQ(device.states[D3DRS_ALPHABLENDENABLE], 1u);
    EXPECT_EQ(device.states[D3DRS_BLENDOP], D3DBLENDOP_ADD);
}

}  // namespace
