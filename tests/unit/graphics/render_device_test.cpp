// Whole scenes through the front end, the batch and the back end on the software device,
// read back from the back buffer of a hidden window.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/config.h"
#include "core/crash.h"
#include "fixtures/software_device.h"
#include "graphics/d3d_texture.h"
#include "graphics/render.h"
#include "graphics/render_d3d.h"
#include "graphics/sprite_batch.h"
#include "graphics/surface.h"
#include "graphics/texture.h"
#include "platform/linux/window.h"
#include "scene_drawing.h"

namespace {

// Mask that drops the alpha byte of a 0xAARRGGBB read-back word, so checks compare colour only;
// the same value stands for opaque white in those checks.
constexpr uint32_t kRgb = 0x00FFFFFFu;

// Fixture that brings up SDL video and the renderer globals for each test; a test calls Open
// before drawing, brackets one scene with Begin and End, then reads its pixels with At.
class RenderDeviceTest : public testing::Test {
protected:
    // Globals are reset before any window exists, and full screen is turned off, so Open makes a
    // windowed device unless a test changes the setting between SetUp and Open.
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        InitConfigDefaults();
        InitRenderGlobals();
        SetFullScreen(false);
    }
    void TearDown() override {
        // Owned textures go first, while the renderer that made their device textures is still
        // open; the window is destroyed only after the renderer is closed.
        ReleaseTextures();
        FreeBatchBuffers();
        CloseRenderer();
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    // A window showing a virtual screen of its own size unless one is given.
    void Open(int width, int height, int virtualWidth = 0, int virtualHeight = 0) {
        // The window stays hidden: the scene is drawn into the back buffer, which End reads
        // instead of the screen.
        window_ = SDL_CreateWindow("render test", 0, 0, width, height, SDL_WINDOW_HIDDEN);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
        g_renderer.windowWidth = width;
        g_renderer.windowHeight = height;
        // A zero virtual size makes the virtual screen equal the window, giving scale 1 and no
        // letterbox.
        g_renderer.virtualWidth = virtualWidth ? virtualWidth : width;
        g_renderer.virtualHeight = virtualHeight ? virtualHeight : height;
        // The sizes must be in g_renderer before InitRenderer, since the device's back buffer
        // takes the window size; the batch buffers are allocated once the device exists.
        InitRenderer(window_);
        AllocateBatchBuffers();
    }

    void Begin() {
        // Clearing comes before the scene opens, and the default blend state is restored so each
        // scene starts from it whatever an earlier scene set.
        ASSERT_TRUE(ClearScreen());
        ASSERT_TRUE(BeginScene());
        SetDefaultBlendState();
    }

    // Ends the scene and copies the back buffer's colours out.
    void End() {
        // The quads still queued in the batch reach the back buffer by EndScene, so the read-back
        // must come after it.
        EndScene();
        pixels_ = ReadBackBuffer(width_);
        ASSERT_FALSE(pixels_.empty());
    }

    // Row-major index y times width plus x; at() throws for a coordinate outside the read-back,
    // and only red, green and blue are kept.
    uint32_t At(int x, int y) const { return pixels_.at(static_cast<std::size_t>(y) * width_ + x) & kRgb; }

    // A texture of the given texels (0xAARRGGBB), uploaded through the back end.
    Texture* MakeTexture(int width, int height, const std::vector<uint32_t>& texels) {
        auto texture = std::make_unique<Texture>();
        // A blank texture with alpha and full colour, which the format test below shows is
        // A8R8G8B8, so uploaded texels keep 8 bits a channel.
        ComPtr<IDirect3DTexture9> made(D3D_CreateBlankTexture(width, height, true, false, true, false));
        EXPECT_TRUE(made);
        // On failure the test is already marked failed, and callers assert on the null.
        if (!made) return nullptr;
        D3D_UpdateTexture(0, 0, made.Get(), width, height, texels.data(), kUploadDeviceOrder);
        texture->device = std::make_unique<D3DTexture>(std::move(made));
        texture->width = width;
        texture->height = height;
        // The fixture owns every texture until TearDown, so the returned pointer stays valid for
        // the whole test.
        textures_.push_back(std::move(texture));
        return textures_.back().get();
    }

    void ReleaseTextures() { textures_.clear(); }

    // An untextured quad: null texture, zero texture coordinates, colour from rgb, with alpha,
    // rotation in degrees and horizontal scale passed through; the pivot arguments are zero, so it
    // turns about its left-top corner.
    static void Box(float x, float y, float w, float h, const float rgb[3], float alpha = 1.0f, float angle = 0.0f,
                    float scaleX = 1.0f) {
        DrawTexturedQuad(x, y, 0, w, h, 0, 0, 0, 0, nullptr, angle, alpha, scaleX, 1, rgb, 0, 0, 0, 0, 0, 0);
    }

    SDL_Window* window_ = nullptr;
    std::vector<uint32_t> pixels_;
    int width_ = 0;
    std::vector<std::unique_ptr<Texture>> textures_;
};

const float kRed[3] = {1, 0, 0};
const float kWhite[3] = {1, 1, 1};

// A 20 x 10 box at (10, 10) must fill x 10..29 and y 10..19, and none of the pixels just past its
// four edges.
TEST_F(RenderDeviceTest, UntexturedQuadCoversExactlyItsPixels) {
    Open(320, 240);
    Begin();
    Box(10, 10, 20, 10, kRed);
    End();
    EXPECT_EQ(At(10, 10), 0xFF0000u);
    EXPECT_EQ(At(29, 19), 0xFF0000u);
    EXPECT_EQ(At(30, 10), 0u);
    EXPECT_EQ(At(9, 10), 0u);
    EXPECT_EQ(At(10, 20), 0u);
    EXPECT_EQ(At(10, 9), 0u);
}

TEST_F(RenderDeviceTest, SpriteMappedOneToOneReproducesItsTexels) {
    Open(320, 240);
    std::vector<uint32_t> texels(8 * 8);
    // Red is i times 4, distinct for each of the 64 indices, so any texel shifted or mirrored by
    // one shows as a mismatch.
    for (int i = 0; i < 64; ++i) texels[i] = 0xFF000000u | static_cast<uint32_t>(i * 4) << 16 | (255 - i * 3) << 8 | (i * 37 & 255);
    Texture* t = MakeTexture(8, 8, texels);
    ASSERT_NE(t, nullptr);
    Begin();
    // An 8 x 8 quad with UVs 0..1 maps one texel to one pixel, starting at (40, 30).
    DrawTexturedQuad(40, 30, 0, 8, 8, 0, 0, 1, 1, t, 0, 1, 1, 1, nullptr, 0, 0, 0, 0, 0, 0);
    End();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(At(40 + x, 30 + y), texels[y * 8 + x] & kRgb) << x << "," << y;
}

TEST_F(RenderDeviceTest, LetterboxCentresTheVirtualScreen) {
    Open(1280, 720, 1024, 768);
    // Scale is the smaller of 1280 / 1024 = 1.25 and 720 / 768 = 0.9375; the scaled width 1024 x
    // 0.9375 = 960 leaves (1280 - 960) / 2 = 160 on each side.
    EXPECT_FLOAT_EQ(g_renderer.scaleX, 0.9375f);
    EXPECT_FLOAT_EQ(g_renderer.offsetX, 160.0f);
    Begin();
    Box(0, 0, 1024, 768, kWhite);
    End();
    // At the top, middle and bottom rows the white runs from x 160 to 160 + 960 - 1 = 1119, with
    // black bars outside it.
    for (int y : {0, 360, 719}) {
        EXPECT_EQ(At(159, y), 0u) << y;
        EXPECT_EQ(At(160, y), kRgb) << y;
        EXPECT_EQ(At(1119, y), kRgb) << y;
        EXPECT_EQ(At(1120, y), 0u) << y;
    }
}

TEST_F(RenderDeviceTest, RotatedQuadTurnsAboutItsPivot) {
    Open(320, 240);
    Begin();
    // 40 x 10 about its left-top corner, turned a quarter: it runs down from (100, 50).
    Box(100, 50, 40, 10, kRed, 1.0f, 90.0f);
    End();
    // The 40 pixel side now spans y 50..89 and the 10 pixel side x 90..99, to the left of the
    // pivot: (95, 55) and (95, 85) are inside, (105, 55) and (95, 95) outside.
    EXPECT_EQ(At(95, 55), 0xFF0000u);
    EXPECT_EQ(At(95, 85), 0xFF0000u);
    EXPECT_EQ(At(105, 55), 0u);
    EXPECT_EQ(At(95, 95), 0u);
}

// A blend mode and the RGB the pixel must show once the half-transparent source is drawn over the
// opaque background.
struct BlendCase {
    int mode;
    uint32_t expected;
};

class BlendModeTest : public RenderDeviceTest, public testing::WithParamInterface<BlendCase> {};

TEST_P(BlendModeTest, ModesCombineOverTheBackground) {
    Open(64, 64);
    Begin();
    const float background[3] = {0.4f, 0.2f, 0.8f};  // 102, 51, 204
    const float source[3] = {0.2f, 0.6f, 0.4f};      // 51, 153, 102 at alpha 127
    Box(0, 0, 16, 16, background);
    SetBlendMode(GetParam().mode);
    Box(0, 0, 16, 16, source, 0.5f);
    End();
    const uint32_t got = At(8, 8);
    const uint32_t want = GetParam().expected;
    // Each channel may be off by one, for the rounding of alpha 127 and of the blend arithmetic.
    for (int shift : {16, 8, 0})
        EXPECT_NEAR(static_cast<int>(got >> shift & 255), static_cast<int>(want >> shift & 255), 1)
            << "mode " << GetParam().mode << " channel " << shift;
}

// From background 102, 51, 204 and source 51, 153, 102 at alpha 127: none writes the source; alpha
// averages the two to about 76, 102, 153; add puts half the source on the background, 51 x 127 /
// 255 + 102 = 127 red and about 254 blue; sum adds them whole, 102 + 204 saturating at 255; max
// keeps the larger of each channel.
INSTANTIATE_TEST_SUITE_P(Modes, BlendModeTest,
                         testing::Values(BlendCase{kBlendNone, 0x339966}, BlendCase{kBlendAlpha, 0x4C6599},
                                         BlendCase{kBlendAdd, 0x7F7FFE}, BlendCase{kBlendSum, 0x99CCFF},
                                         BlendCase{kBlendMax, 0x6699CC}));

TEST_F(RenderDeviceTest, AlphaTestCutsAtTheReference) {
    Open(64, 64);
    Begin();
    SetBlendMode(kBlendNone);
    // Alpha 128 passes GREATEREQUAL 128 and 127 is cut; with blending off, a white box that passes
    // writes full white whatever its alpha.
    SetAlphaTest(ParseCompareFunc("GREATEREQUAL"), 128);
    Box(0, 0, 8, 8, kWhite, 128.0f / 255.0f);
    Box(8, 0, 8, 8, kWhite, 127.0f / 255.0f);
    // ALWAYS with reference 0 turns the cut off, so even alpha 1/255 writes.
    SetAlphaTest(ParseCompareFunc("ALWAYS"), 0);
    Box(16, 0, 8, 8, kWhite, 1.0f / 255.0f);
    End();
    EXPECT_EQ(At(4, 4), kRgb);
    EXPECT_EQ(At(12, 4), 0u);
    EXPECT_EQ(At(20, 4), kRgb);
}

// A triangle drawn after quads still waiting in the batch covers them.
TEST_F(RenderDeviceTest, TrianglesCoverTheQuadsQueuedBeforeThem) {
    Open(32, 32);
    Begin();
    const float red[3] = {1, 0, 0};
    Box(0, 0, 32, 32, red);
    // The square goes over the red box with no flush between them: (12, 12) inside it must read
    // white, while (4, 4) outside stays red.
    WindingSquare(8, 8, false);
    End();
    EXPECT_EQ(At(12, 12), kRgb);
    EXPECT_EQ(At(4, 4), 0xFF0000u);
}

TEST_F(RenderDeviceTest, CullCodesRemoveOneWindingEach) {
    Open(64, 64);
    Begin();
    SetCullMode(kCullBack);  // removes counter-clockwise
    WindingSquare(0, 0, false);
    WindingSquare(16, 0, true);
    SetCullMode(kCullFront);  // removes clockwise
    WindingSquare(0, 16, false);
    WindingSquare(16, 16, true);
    SetCullMode(kCullNone);
    WindingSquare(0, 32, false);
    WindingSquare(16, 32, true);
    End();
    // Under back culling only the unflipped square stays, under front culling only the flipped
    // one, and with culling off both stay.
    EXPECT_EQ(At(4, 4), kRgb);
    EXPECT_EQ(At(20, 4), 0u);
    EXPECT_EQ(At(4, 20), 0u);
    EXPECT_EQ(At(20, 20), kRgb);
    EXPECT_EQ(At(4, 36), kRgb);
    EXPECT_EQ(At(20, 36), kRgb);
}

TEST_F(RenderDeviceTest, ClampAndWrapDifferAtTheTextureEdge) {
    Open(64, 64);
    Texture* t = MakeTexture(2, 1, {0xFFFF0000u, 0xFF0000FFu});
    ASSERT_NE(t, nullptr);
    Begin();
    SetBlendMode(kBlendNone);
    // Magnified twice: the last pixel samples halfway past the last texel.
    DrawTexturedQuad(0, 0, 0, 4, 4, 0, 0, 1, 1, t, 0, 1, 1, 1, nullptr, 0, 0, 0, 0, 0, 0);
    // Only u1 differs from the quad above, just past 1, and the far pixel then blends in the red
    // texel from the other side instead of clamping to blue.
    DrawTexturedQuad(0, 8, 0, 4, 4, 0, 0, 1.0003f, 1, t, 0, 1, 1, 1, nullptr, 0, 0, 0, 0, 0, 0);
    End();
    EXPECT_EQ(At(0, 1), 0xFF0000u);
    EXPECT_EQ(At(3, 1), 0x0000FFu);  // clamped to the blue texel
    const uint32_t wrapped = At(3, 9);
    EXPECT_NEAR(static_cast<int>(wrapped >> 16 & 255), 127, 3);  // half red from the far side
    EXPECT_NEAR(static_cast<int>(wrapped & 255), 127, 3);
}

TEST_F(RenderDeviceTest, RecreatedDeviceStartsFromTheFixedStates) {
    Open(64, 64);
    SetBlendMode(kBlendAdd);
    SetCullMode(kCullFront);
    SetAlphaTest(ParseCompareFunc("LESS"), 10);
    // Once the device is lost, presenting fails, the lost flag is raised and no scene can begin
    // until the renderer is rebuilt.
    D3D9Test_LoseDevice(D3D_Device());
    EXPECT_FALSE(PresentFrame());
    EXPECT_TRUE(RenderDeviceLost());
    EXPECT_FALSE(BeginScene());

    CloseRenderer();
    // The lost flag is cleared before InitRenderer makes the new device.
    ClearRenderDeviceLost();
    InitRenderer(window_);
    IDirect3DDevice9* device = D3D_Device();
    ASSERT_NE(device, nullptr);
    // The blend, cull and alpha-test settings made before the loss must not carry over: the new
    // device has culling off, source-alpha blending on, and alpha test and lighting off.
    const std::pair<D3DRENDERSTATETYPE, DWORD> expected[] = {
        {D3DRS_CULLMODE, D3DCULL_NONE},        {D3DRS_ALPHABLENDENABLE, 1},      {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_ALPHATESTENABLE, 0},   {D3DRS_LIGHTING, 0}};
    for (const auto& [state, value] : expected) {
        // A value none of the expected states has, so a GetRenderState that writes nothing fails
        // the check.
        DWORD got = 0xDEAD;
        device->GetRenderState(state, &got);
        EXPECT_EQ(got, value) << "state " << state;
    }
    Begin();
    Box(0, 0, 8, 8, kWhite);
    End();
    EXPECT_EQ(At(4, 4), kRgb);
}

TEST_F(RenderDeviceTest, FailedWindowedDeviceFallsBackToFullScreen) {
    // The first device creation is refused; Open still gets a device, from the full-screen retry.
    D3D9Test_FailCreateDevice(1);
    Open(64, 64);
    EXPECT_NE(D3D_Device(), nullptr);
    EXPECT_TRUE(IsFullScreen());
}

TEST_F(RenderDeviceTest, DeviceRefusedEverywhereIsFatalAfterBothFallbacks) {
    // Earlier devices left worker threads running: the child starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            g_config.create_log = true;
            D3D9Test_FailCreateDevice(3);
            Open(64, 64);
        },
        testing::ExitedWithCode(kExitFatal),
        // '.' also matches the line breaks of the messages.
        R"(CreateDevice failed: D3DERR_NOTAVAILABLE.Trying full screen now.*)"
        R"(CreateDevice failed in full screen: D3DERR_NOTAVAILABLE.Trying different full screen format now.*)"
        R"(Direct3D: Can't create D3D device \(D3DERR_NOTAVAILABLE\))");
}

TEST_F(RenderDeviceTest, TextureFormatsFollowTheSixteenBitKey) {
    Open(64, 64);
    // Set after Open, so it governs only the textures created below.
    g_config.tex_16bit = true;
    struct Case {
        bool alpha, fullColour, renderTarget;
        D3DFORMAT format;
    };
    // Under the 16-bit key, alpha gives A4R4G4B4 and no alpha R5G6B5, while full colour and render
    // targets keep 32 bits, X8R8G8B8 only for a target without alpha.
    const Case cases[] = {{true, false, false, D3DFMT_A4R4G4B4},
                          {false, false, false, D3DFMT_R5G6B5},
                          {true, true, false, D3DFMT_A8R8G8B8},
                          {false, false, true, D3DFMT_X8R8G8B8},
                          {true, false, true, D3DFMT_A8R8G8B8}};
    for (const Case& c : cases) {
        ComPtr<IDirect3DTexture9> texture(D3D_CreateBlankTexture(16, 8, c.alpha, false, c.fullColour, c.renderTarget));
        ASSERT_TRUE(texture);
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, c.format) << c.alpha << c.fullColour << c.renderTarget;
    }
}

struct PresentCase {
    const char* name;
    bool fullScreen, vsync, bit16, zbuffer, depth24;
    UINT interval;
    D3DFORMAT format, depthFormat;
};

class PresentParametersTest : public RenderDeviceTest, public testing::WithParamInterface<PresentCase> {};

TEST_P(PresentParametersTest, FollowTheDisplayKeys) {
    const PresentCase& c = GetParam();
    // Every key is set before Open, because the present parameters are fixed when the device is
    // created.
    SetFullScreen(c.fullScreen);
    g_renderer.vsync = c.vsync;
    g_renderer.bit16 = c.bit16;
    g_renderer.zbuffer = c.zbuffer;
    g_renderer.depth24 = c.depth24;
    Open(200, 100);
    const D3DPRESENT_PARAMETERS& p = D3D_PresentParameters();
    EXPECT_EQ(p.PresentationInterval, c.interval);
    EXPECT_EQ(p.BackBufferFormat, c.format);
    EXPECT_EQ(p.Windowed != 0, !c.fullScreen);
    EXPECT_EQ(p.EnableAutoDepthStencil != 0, c.zbuffer);
    // The depth format is checked only when a depth buffer is asked for.
    if (c.zbuffer) {
        EXPECT_EQ(p.AutoDepthStencilFormat, c.depthFormat);
    }
    EXPECT_EQ(p.BackBufferWidth, 200u);
    EXPECT_EQ(p.BackBufferHeight, 100u);
    EXPECT_EQ(p.hDeviceWindow, window_);
}

constexpr UINT kImmediate = D3DPRESENT_INTERVAL_IMMEDIATE;
constexpr UINT kVsync = D3DPRESENT_INTERVAL_DEFAULT;

// Windowed devices ignore vsync and the 16-bit key, giving an immediate interval and X8R8G8B8,
// while full screen honours both; depth24 picks D24X8 over D16.
INSTANTIATE_TEST_SUITE_P(
    Keys, PresentParametersTest,
    testing::Values(
        PresentCase{"WindowedIgnoresVsync", false, true, false, false, false, kImmediate, D3DFMT_X8R8G8B8, D3DFMT_D16},
        PresentCase{"WindowedTakesTheDesktopFormat", false, false, true, true, false, kImmediate, D3DFMT_X8R8G8B8,
                    D3DFMT_D16},
        PresentCase{"FullScreenVsync", true, true, false, false, false, kVsync, D3DFMT_X8R8G8B8, D3DFMT_D16},
        PresentCase{"FullScreenSixteenBit", true, false, true, true, true, kImmediate, D3DFMT_R5G6B5, D3DFMT_D24X8}),
    [](const testing::TestParamInfo<PresentCase>& info) { return std::string(info.param.name); });

// Device rows are wider than the surface's: every row must start at the pitch.
TEST_F(RenderDeviceTest, TextureFromSurfaceWritesEachRowAtThePitch) {
    Open(64, 64);
    struct Case {
        bool bits16, alpha;
        D3DFORMAT format;
        uint32_t expected[2];  // texels (2, 0) and (0, 1) in the format's own layout
    };
    // From the second word's bytes R 0x60, G 0x50, B 0x40, A 0xFF: A4R4G4B4 keeps each top nibble,
    // 0xF654; R5G6B5 is (0x60 >> 3 = 12) << 11 plus (0x50 >> 2 = 20) << 5 plus 0x40 >> 3 = 8,
    // giving 0x6288.
    const Case cases[] = {{false, true, D3DFMT_A8R8G8B8, {0x80302010u, 0xFF605040u}},
                          {false, false, D3DFMT_X8R8G8B8, {0x302010u, 0x605040u}},
                          {true, true, D3DFMT_A4R4G4B4, {0x8321u, 0xF654u}},
                          {true, false, D3DFMT_R5G6B5, {0x3102u, 0x6288u}}};
    for (const Case& c : cases) {
        g_config.tex_16bit = c.bits16;
        Surface surface;
        surface.Create(3, 2, c.alpha);
        surface.pixels[2] = 0x80102030u;  // bytes R 0x30, G 0x20, B 0x10, A 0x80
        // Texel (0, 1): the surface is 3 wide, so index 3 starts its second row.
        surface.pixels[3] = 0xFF405060u;
        ComPtr<IDirect3DTexture9> texture(D3D_CreateTextureFromSurface(surface, false));
        ASSERT_TRUE(texture);
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(0, &desc);
        EXPECT_EQ(desc.Format, c.format);
        D3DLOCKED_RECT locked{};
        ASSERT_TRUE(SUCCEEDED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)));
        const int bytes = c.bits16 ? 2 : 4;
        // 16-bit formats compare two bytes, and X8R8G8B8 drops its unused top byte.
        const uint32_t mask = c.bits16 ? 0xFFFFu : c.alpha ? 0xFFFFFFFFu : 0xFFFFFFu;
        uint32_t first = 0, second = 0;
        std::memcpy(&first, static_cast<uint8_t*>(locked.pBits) + 2 * bytes, bytes);
        // The second row is read at Pitch bytes, not at width times texel size, so a row written
        // at the surface's own width fails here.
        std::memcpy(&second, static_cast<uint8_t*>(locked.pBits) + locked.Pitch, bytes);
        texture->UnlockRect(0);
        EXPECT_EQ(first & mask, c.expected[0]) << "format " << c.format;
        EXPECT_EQ(second & mask, c.expected[1]) << "format " << c.format;
    }
}

}  // namespace
