/*
 * Checks the screenshot path and render targets: the BMP encoder's header, file names, size limits
 * and warnings; the plan that clamps a screenshot's source rectangle and maps it through the
 * letterbox on the recording device; and the scene bookkeeping of BeginRenderToTexture and
 * EndRenderToTexture against fake targets that count their scenes. The last tests draw on the
 * software device, reading a target's texels back and decoding saved screenshots. Files are
 * written by relative name and read back through the mounted directory, and the log is switched on
 * wherever a warning is captured from standard error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config.h"
#include "fixtures/mounted_dir.h"
#include "graphics/d3d_texture.h"
#include "graphics/texture.h"
#include "graphics/bmp_writer.h"
#include "graphics/surface.h"

namespace {

// Warnings reach standard error only while the log is on.
class LoggedTest : public ::testing::Test {
protected:
    void SetUp() override { g_config.create_log = true; }
    // Switched off again so the following tests do not log.
    void TearDown() override { g_config.create_log = false; }
    MountedDir dir_;
};

using BmpWriter = LoggedTest;

TEST_F(BmpWriter, HeaderOfATwoByOneSurface) {
    Surface s;
    s.Create(2, 1, true);
    // Words are stored in memory byte order: 0x44332211 becomes bytes 11 22 33 44.
    s.pixels[0] = 0x44332211u;
    s.pixels[1] = 0x88776655u;
    // 62 is 54 header bytes plus 2 pixels of 4; pixels start at offset 54; the info header gives
    // width 2, height 1, one plane, 32 bits, no compression and 8 image bytes.
    const std::vector<uint8_t> expected = {
        'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,                      // file header
        40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 8, 0, 0, 0,  // info header
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                          //
        0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88,                          // pixels as stored
    };
    EXPECT_EQ(EncodeBmp(s), expected);

    SaveSurfaceAsBMP("shots/shot.bmp", s);
    const std::string written = dir_.Read("shots/shot.bmp");
    // The saved file must hold exactly the encoded bytes.
    EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), expected);
}

TEST_F(BmpWriter, FileNamesGetTheBmpExtension) {
    struct Case {
        const char *name, *file;
        bool warns;
    };
    // Another extension warns and gets .bmp appended, no extension gets it silently, .BMP in
    // capitals is kept, and a dot in a folder name is not taken for an extension.
    for (const Case& c : {Case{"shot.png", "shot.png.bmp", true}, Case{"shot", "shot.bmp", false},
                          Case{"shot.BMP", "shot.BMP", false}, Case{"dir.v2/shot", "dir.v2/shot.bmp", false}}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(BmpFileName(c.name), c.file);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(log.find("WARNING: SaveSurfaceAsBMP(" + std::string(c.name) + ") - wrong file extension!") !=
                      std::string::npos,
                  c.warns)
            << c.name;
    }
}

// The file size field counts 54 header bytes and 4 a pixel in 32 bits.
TEST_F(BmpWriter, SizesThatFitTheFileFormat) {
    struct Case {
        int width, height;
        bool fits;
    };
    // 32768 x 32767 x 4 + 54 = 4294836278 fits in 32 bits, while 32768 x 32768 x 4 is already
    // 2^32; 1073741810 x 4 + 54 = 4294967294 fits, and one column more gives 4294967298, past
    // 4294967295; a zero side never fits.
    for (const Case& c : {Case{32768, 32767, true}, Case{32768, 32768, false}, Case{1073741810, 1, true},
                          Case{1073741811, 1, false}, Case{100000, 100000, false}, Case{0, 5, false}})
        EXPECT_EQ(BmpSizeFits(c.width, c.height), c.fits) << c.width << "x" << c.height;
}

TEST_F(BmpWriter, EmptyCaptureAndFailedOpenOnlyWarn) {
    testing::internal::CaptureStderr();
    // An empty surface only warns and writes no file.
    SaveSurfaceAsBMP("empty.bmp", Surface());
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("nothing to save"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "empty.bmp"));

    Surface s;
    s.Create(1, 1, true);
    std::filesystem::create_directories(dir_ / "taken.bmp");  // a folder cannot be opened as a file
    testing::internal::CaptureStderr();
    SaveSurfaceAsBMP("taken.bmp", s);
    log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("can't open"), std::string::npos);
}

}  // namespace

#include <tuple>

#include "graphics/screenshot.h"
#include "render_fixture.h"

namespace {

class ScreenshotPlanTest : public RenderFixture {};

// Inputs to PlanScreenshot and the rectangles, size and resample flag it must return; each has
// flag chooses between passing the field and passing null.
struct PlanCase {
    const char* label;
    int windowWidth, windowHeight;
    bool hasSource;
    ScreenshotRect source;
    bool hasDestination;
    ScreenshotSize destination;
    ScreenshotRect expectedSource, expectedWindow;
    ScreenshotSize expectedDestination;
    bool resample;
};

TEST_F(ScreenshotPlanTest, RectanglesAreClampedAndMappedThroughTheLetterbox) {
    // At 1280 x 720 the virtual screen shows at 0.9375 from x 160, so virtual (0, 0, 512, 384)
    // lands on window (160, 0, 160 + 480, 360), a 480 x 360 area resampled to 512 x 384; a
    // destination height of 0 takes the source's 768.
    const PlanCase cases[] = {
        {"whole letterboxed screen", 1280, 720, false, {}, false, {}, {0, 0, 1024, 768}, {160, 0, 1120, 720},
         {1024, 768}, false},
        {"clamped source", 1024, 768, true, {-10, -10, 2000, 2000}, false, {}, {0, 0, 1024, 768}, {0, 0, 1024, 768},
         {1024, 768}, false},
        {"part at scale 1", 1024, 768, true, {100, 50, 300, 150}, true, {200, 100}, {100, 50, 300, 150},
         {100, 50, 300, 150}, {200, 100}, false},
        {"given size under a letterbox", 1280, 720, true, {0, 0, 512, 384}, true, {512, 384}, {0, 0, 512, 384},
         {160, 0, 640, 360}, {512, 384}, true},
        {"smaller destination", 1024, 768, false, {}, true, {256, 0}, {0, 0, 1024, 768}, {0, 0, 1024, 768},
         {256, 768}, true},
    };
    for (const PlanCase& c : cases) {
        // All cases share one test, so the trace names the case in any failure.
        SCOPED_TRACE(c.label);
        // Each case sets the window size and reloads the projection before planning.
        UseWindow(c.windowWidth, c.windowHeight);
        const ScreenshotPlan plan =
            PlanScreenshot("x.bmp", c.hasSource ? &c.source : nullptr, c.hasDestination ? &c.destination : nullptr);
        const auto tuple = [](const ScreenshotRect& r) { return std::tuple(r.left, r.top, r.right, r.bottom); };
        EXPECT_EQ(tuple(plan.source), tuple(c.expectedSource));
        EXPECT_EQ(tuple(plan.window), tuple(c.expectedWindow));
        EXPECT_EQ(plan.destination.width, c.expectedDestination.width);
        EXPECT_EQ(plan.destination.height, c.expectedDestination.height);
        EXPECT_EQ(plan.resample, c.resample);
    }
}

TEST_F(ScreenshotPlanTest, EmptySourceIsFatal) {
    // Right lies left of left, so the source is empty.
    const ScreenshotRect inverted{500, 0, 400, 100};
    // The child exits with code 3 after logging the rectangle and the file name.
    EXPECT_EXIT(
        {
            g_config.create_log = true;
            PlanScreenshot("shot.bmp", &inverted, nullptr);
        },
        testing::ExitedWithCode(3), "Bad source rect \\{left=500, top=0, rigth=400, bottom=100\\}!\n <shot.bmp>");
}

TEST_F(ScreenshotPlanTest, UnreadableBackBufferIsAWarning) {
    const MountedDir dir;
    g_config.create_log = true;
    testing::internal::CaptureStderr();
    TakeScreenshot("shot.bmp", nullptr, nullptr);  // the recording device has no back buffer
    const std::string log = testing::internal::GetCapturedStderr();
    g_config.create_log = false;
    EXPECT_NE(log.find("could not be read"), std::string::npos);
    // A failed read-back leaves no file.
    EXPECT_FALSE(std::filesystem::exists(dir / "shot.bmp"));
}

}  // namespace

#include "fixtures/image_fixtures.h"
#include "graphics/render_target.h"
#include "platform/d3d9/d3dx9.h"

namespace {

// Surface whose only working calls are reference counting and UnlockRect; refs starts at 1 for the
// owner, so a balanced AddRef and Release bring it back to 1.
class FakeSurface : public IDirect3DSurface9 {
public:
    unsigned long AddRef() override { return ++refs; }
    unsigned long Release() override { return --refs; }
    HRESULT GetDevice(IDirect3DDevice9**) override { return D3DERR_INVALIDCALL; }
    HRESULT GetDesc(D3DSURFACE_DESC*) override { return D3DERR_INVALIDCALL; }
    HRESULT LockRect(D3DLOCKED_RECT*, const RECT*, DWORD) override { return D3DERR_INVALIDCALL; }
    HRESULT UnlockRect() override { return D3D_OK; }
    unsigned long refs = 1;
};

// Records the scenes drawn into it; can refuse to bind.
class FakeRenderToSurface : public ID3DXRenderToSurface {
public:
    unsigned long AddRef() override { return ++refs; }
    unsigned long Release() override { return --refs; }
    // Only successful binds are counted; a refusal leaves begun unchanged.
    HRESULT BeginScene(IDirect3DSurface9*, const D3DVIEWPORT9*) override {
        if (refuse) return D3DERR_INVALIDCALL;
        ++begun;
        return D3D_OK;
    }
    HRESULT EndScene(DWORD) override {
        ++ended;
        return D3D_OK;
    }
    unsigned long refs = 1;
    int begun = 0, ended = 0;
    bool refuse = false;
};

// Device texture whose level 0 is the embedded FakeSurface, handed out with an added reference, so
// a test can see whether the renderer releases it.
class TargetDeviceTexture : public FakeTexture {
public:
    TargetDeviceTexture() : FakeTexture(64, 64, D3DFMT_A8R8G8B8, 4) {}
    HRESULT GetSurfaceLevel(UINT, IDirect3DSurface9** out) override {
        surface.AddRef();
        *out = &surface;
        return D3D_OK;
    }
    FakeSurface surface;
};

// Ties the fake texture and render-to-surface to a 64 x 64 record flagged as a render target; the
// record borrows both, so the FakeTarget must outlive every use of the record.
struct FakeTarget {
    TargetDeviceTexture device;
    FakeRenderToSurface target;
    Texture record;
    FakeTarget() {
        record.width = record.height = 64;
        record.device = D3D_ShareTexture(&device, &target);
        record.isRenderTarget = true;
    }
};

class RenderTargetTest : public RenderFixture {
protected:
    void SetUp() override {
        RenderFixture::SetUp();
        // A scene is open before each test, as during a frame, so a target has a back-buffer scene
        // to close.
        ASSERT_TRUE(BeginScene());
    }
    void TearDown() override {
        // A target still bound after a failed test is closed before the textures are released.
        CloseLeftoverRenderTarget();
        ReleaseAllTextures();
        RenderFixture::TearDown();
    }
    // Queues one untextured 8 x 8 rectangle in slot 0 without drawing it.
    void PendingQuad() { DrawRectangle(nullptr, 10, 10, 0, 8, 8, 0, 1, 1); }
};

TEST_F(RenderTargetTest, BeginClosesTheSceneAndEndReopensIt) {
    FakeTarget t;
    PendingQuad();
    ASSERT_TRUE(BeginRenderToTexture(&t.record, 0xFF000000u));
    EXPECT_EQ(device.draws.size(), 1u);  // the back buffer's quad went first
    EXPECT_EQ(device.scenesEnded, 1);
    EXPECT_FALSE(g_renderer.sceneBegun);
    EXPECT_TRUE(g_renderer.renderTargetActive);
    EXPECT_EQ(ActiveRenderTarget(), &t.record);
    // The target's render-to-surface opened its own scene.
    EXPECT_EQ(t.target.begun, 1);
    PendingQuad();
    EndRenderToTexture();
    EXPECT_EQ(device.draws.size(), 2u);  // flushed into the target before leaving it
    EXPECT_EQ(t.target.ended, 1);
    EXPECT_TRUE(g_renderer.sceneBegun);
    EXPECT_FALSE(g_renderer.renderTargetActive);
    EXPECT_EQ(ActiveRenderTarget(), nullptr);
    EXPECT_EQ(t.device.surface.refs, 1u);  // the bound level was let go
}

TEST_F(RenderTargetTest, TargetsDoNotNest) {
    FakeTarget a, b;
    ASSERT_TRUE(BeginRenderToTexture(&a.record, 0));
    // Beginning b while a is bound ends a's scene instead of nesting, and one EndRenderToTexture
    // then returns to the back buffer.
    ASSERT_TRUE(BeginRenderToTexture(&b.record, 0));
    EXPECT_EQ(a.target.ended, 1);
    EXPECT_EQ(b.target.begun, 1);
    EXPECT_FALSE(g_renderer.sceneBegun);  // still drawing into b
    EndRenderToTexture();
    EXPECT_TRUE(g_renderer.sceneBegun);
    EXPECT_EQ(b.target.ended, 1);
}

TEST_F(RenderTargetTest, EndWithoutTargetDoesNothing) {
    PendingQuad();
    EndRenderToTexture();
    // The quad stays queued, four vertices in slot 0, with nothing drawn and no scene ended.
    EXPECT_EQ(PendingBatchVertices(0), 4);
    EXPECT_TRUE(device.draws.empty());
    EXPECT_EQ(device.scenesEnded, 0);
}

TEST_F(RenderTargetTest, RefusedBindStaysOnTheBackBuffer) {
    FakeTarget t;
    t.target.refuse = true;
    EXPECT_FALSE(BeginRenderToTexture(&t.record, 0));
    EXPECT_TRUE(g_renderer.sceneBegun);
    EXPECT_FALSE(g_renderer.renderTargetActive);
    // A refused bind changes none of the scene state.
    EXPECT_FALSE(g_renderer.sceneWasBegun);
}

// A record with no render-to-surface object makes BeginRenderToTexture exit with code 3.
TEST_F(RenderTargetTest, TextureWithoutTargetIsFatal) {
    Texture plain;
    EXPECT_EXIT(
        {
            g_config.create_log = true;
            BeginRenderToTexture(&plain, 0);
        },
        testing::ExitedWithCode(3), "BeginRenderToTexture - texture is not a render target");
}

TEST_F(RenderTargetTest, LeftoverTargetIsClosedBeforeTheNextClear) {
    FakeTarget t;
    ASSERT_TRUE(BeginRenderToTexture(&t.record, 0));
    // The frame ends with the scripts' target still bound.
    FlushBatch(kAllBatchSlots);
    EndScene();
    const int scenes = device.scenesBegun;
    // Closing the leftover target ends its scene but opens none on the back buffer, so the next
    // ClearScreen and BeginScene start the frame as usual.
    CloseLeftoverRenderTarget();
    EXPECT_EQ(t.target.ended, 1);
    EXPECT_FALSE(g_renderer.renderTargetActive);
    EXPECT_FALSE(g_renderer.sceneBegun);  // no scene is opened before the clear
    EXPECT_EQ(device.scenesBegun, scenes);
    EXPECT_TRUE(ClearScreen());
    EXPECT_TRUE(BeginScene());
}

TEST_F(RenderTargetTest, ActiveTargetOutlivesItsLastReference) {
    const MountedDir dir;
    // A texture loaded from a 4 x 4 PNG, then given the fake target's device objects so it can be
    // bound.
    dir.Write("layer.png", EncodeImage(FixtureFormat::Png, 4, 4, 4, PatternPixels(4, 4, 4)));
    Texture* layer = LoadTexture("layer");
    FakeTarget fake;
    layer->device = D3D_ShareTexture(&fake.device, &fake.target);
    ASSERT_TRUE(BeginRenderToTexture(layer, 0));
    // With no references left, it still survives ReleaseUnusedTextures while bound; the second
    // call, after EndRenderToTexture, collects it.
    layer->refCount = 0;
    ReleaseUnusedTextures();  // as when a script collects garbage during its render
    ASSERT_EQ(AllTextures().size(), 1u);
    EndRenderToTexture();
    EXPECT_EQ(fake.target.ended, 1);
    ReleaseUnusedTextures();
    EXPECT_TRUE(AllTextures().empty());
}

}  // namespace

#include "graphics/image_files.h"
#include "graphics/image_loader.h"
#include "software_device_fixture.h"

namespace {

const float kRed[3] = {1, 0, 0};
const float kGreen[3] = {0, 1, 0};

class DrawnTargetTest : public SoftwareDeviceTest {};

TEST_F(DrawnTargetTest, SceneDrawnIntoATargetReadsBack) {
    Open(128, 96, 64, 48);  // letterbox scale 2 on the back buffer
    // A 32 x 32 texture created as a render target, which BeginRenderToTexture first clears to
    // 0xFF0000FF.
    Texture* target = CreateBlankTexture(32, 32, 16, 16, true, false, true, false, false);
    ASSERT_NE(target, nullptr);
    BeginFrame();
    DrawRectangle(kGreen, 0, 0, 0, 4, 4, 0, 1, 1);  // on the back buffer, before the target
    ASSERT_TRUE(BeginRenderToTexture(target, 0xFF0000FFu));
    DrawRectangle(kRed, 8, 8, 0, 8, 8, 0, 1, 1);  // target pixels: no letterbox
    EndRenderToTexture();
    EXPECT_TRUE(g_renderer.sceneBegun);
    EndScene();
    // Red covers target texels 8..15, and texels 16 and 4 keep the clear colour.
    EXPECT_EQ(TexturePixel(D3D_TextureOf(target), 9, 9), 0xFFFF0000u);
    EXPECT_EQ(TexturePixel(D3D_TextureOf(target), 15, 15), 0xFFFF0000u);
    EXPECT_EQ(TexturePixel(D3D_TextureOf(target), 16, 16), 0xFF0000FFu);
    EXPECT_EQ(TexturePixel(D3D_TextureOf(target), 4, 4), 0xFF0000FFu);
    target->refCount = 0;
}

// Decodes a saved screenshot: width, height and the top-left pixel as the engine's RGBA word.
struct Shot {
    int width = 0, height = 0;
    uint32_t topLeft = 0, bottomRight = 0;
};

// Returns an all-zero Shot when the file is missing or does not decode; the corner pixels are
// index 0 and index width x height - 1.
Shot ReadShot(const std::string& name) {
    Shot shot;
    const auto file = LoadStoredFile(name);
    if (!file) return shot;
    DecodedImage image;
    if (TryDecodeImage(file->data(), file->size(), image) == 0) return shot;
    shot = {image.width, image.height, image.pixels[0],
            image.pixels[static_cast<std::size_t>(image.width) * image.height - 1]};
    return shot;
}

class ScreenshotTest : public SoftwareDeviceTest {
protected:
    // A green virtual screen with a red top-left corner of 8 x 8 virtual pixels.
    void DrawScene() {
        BeginFrame();
        // The green rectangle covers the whole virtual screen before the red corner goes over it.
        DrawRectangle(kGreen, 0, 0, 0, static_cast<float>(g_renderer.virtualWidth),
                      static_cast<float>(g_renderer.virtualHeight), 0, 1, 1);
        DrawRectangle(kRed, 0, 0, 0, 8, 8, 0, 1, 1);
        EndScene();
    }
};

TEST_F(ScreenshotTest, LetterboxedScreenIsSavedAtItsWindowSize) {
    Open(1280, 720, 1024, 768);
    DrawScene();
    // Two unnamed screenshots take consecutive numbers, screen000 and screen001.
    TakeScreenshot(nullptr, nullptr, nullptr);
    TakeScreenshot(nullptr, nullptr, nullptr);
    const Shot first = ReadShot("screenshots/screen000.bmp");
    // The virtual 1024 x 768 at 0.9375 is 960 x 720 window pixels, with the bars left out.
    EXPECT_EQ(first.width, 960);
    EXPECT_EQ(first.height, 720);
    EXPECT_EQ(first.topLeft, 0xFF0000FFu);      // red, opaque, the right way up
    EXPECT_EQ(first.bottomRight, 0xFF00FF00u);  // green up to the picture's edge
    EXPECT_EQ(ReadShot("screenshots/screen001.bmp").width, 960);
}

// Sizes whose file would not fit the format's 32-bit byte counts (from 2^30 pixels on) are
// refused with a warning before any memory is taken; the next screenshot is taken as usual.
TEST_F(ScreenshotTest, DestinationsTooLargeForAFileAreRefused) {
    Open(128, 96, 64, 48);
    DrawScene();
    // Each size is 2^30 pixels or more: 32768 x 32768 and 65536 x 16384 are both 2^30, and 100000
    // x 100000 is far past it.
    for (const ScreenshotSize size : {ScreenshotSize{100000, 100000}, ScreenshotSize{32768, 32768},
                                      ScreenshotSize{1 << 30, 1}, ScreenshotSize{65536, 16384}}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        g_config.create_log = true;
        testing::internal::CaptureStderr();
        TakeScreenshot("huge.bmp", nullptr, &size);
        const std::string log = testing::internal::GetCapturedStderr();
        g_config.create_log = false;
        EXPECT_NE(log.find("WARNING"), std::string::npos);
        EXPECT_NE(log.find(std::to_string(size.width) + "x" + std::to_string(size.height) + " pixels do not fit"),
                  std::string::npos)
            << log;
        EXPECT_FALSE(LoadStoredFile("huge.bmp"));
    }
    // A refusal leaves the screenshot path working: the next, small size is saved.
    const ScreenshotSize small{32, 24};
    TakeScreenshot("small.bmp", nullptr, &small);
    EXPECT_EQ(ReadShot("small.bmp").width, 32);
}

TEST_F(ScreenshotTest, SourceRectangleResampledToTheDestination) {
    Open(128, 96, 64, 48);
    DrawScene();
    const ScreenshotRect corner{0, 0, 16, 16};
    const ScreenshotSize size{4, 4};
    // The .png name gets .bmp appended; 16 x 16 virtual pixels are resampled to 4 x 4, keeping red
    // top-left and green bottom-right.
    TakeScreenshot("corner.png", &corner, &size);
    const Shot shot = ReadShot("corner.png.bmp");
    EXPECT_EQ(shot.width, 4);
    EXPECT_EQ(shot.height, 4);
    EXPECT_EQ(shot.topLeft, 0xFF0000FFu);
    EXPECT_EQ(shot.bottomRight, 0xFF00FF00u);
}

}  // namespace
