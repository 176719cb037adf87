// What the OpenGL back end does beyond drawing the software device's scenes: its code
// mappings, the fallbacks of a driver without an extension, targets made while another
// is bound, depth, readback and re-creation with textures alive; what a frame of
// changing text costs the driver.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "fixtures/gl_window.h"
#include "fixtures/mounted_dir.h"
#include "graphics/render.h"
#include "graphics/render_gl.h"
#include "graphics/render_target.h"
#include "graphics/sprite_batch.h"
#include "graphics/surface.h"
#include "graphics/texture.h"
#include "platform/gl/gl_api.h"
#include "scene_drawing.h"
#include "text/true_text.h"
#include "text/true_text_layout.h"
#include "text/true_text_render.h"
#include "unit/text/text_device_fixture.h"

namespace {

const float kRed[3] = {1, 0, 0};
const float kGreen[3] = {0, 1, 0};
const float kBlue[3] = {0, 0, 1};

void Box(float x, float y, float z, float w, float h, const float rgb[3], float alpha = 1.0f) {
    DrawTexturedQuad(x, y, z, w, h, 0, 0, 0, 0, nullptr, 0, alpha, 1, 1, rgb, 0, 0, 0, 0, 0, 0);
}

class RenderGLTest : public testing::Test {
protected:
    void SetUp() override {
        if (!OpenGLTestsCanRun() && !OpenGLTestsRequired()) GTEST_SKIP() << "no X display for OpenGL";
    }
    void TearDown() override {
        if (window_) StopGLWindowRenderer(window_);
    }
    void Open(int width, int height) {
        window_ = StartGLWindowRenderer(width, height, width, height);
        ASSERT_NE(window_, nullptr) << SDL_GetError();
    }
    void Begin() {
        ClearScreen();
        BeginScene();
        SetDefaultBlendState();
    }
    void End() {
        EndScene();
        pixels_ = ReadGLBackBuffer();
    }
    uint32_t At(int x, int y) const {
        return pixels_.at(static_cast<std::size_t>(y) * g_renderer.windowWidth + x) & 0xFFFFFFu;
    }

    SDL_Window* window_ = nullptr;
    std::vector<uint32_t> pixels_;
};

// Driver calls counted while installed, passed on to the driver; with linearOnly, every
// filter asked for is linear.
struct DriverCalls {
    static inline int draws = 0, uploads = 0, nearest = 0;
    static inline bool linearOnly = false;
    static inline decltype(GLFunctions::DrawElements) drawElements = nullptr;
    static inline decltype(GLFunctions::TexSubImage2D) texSubImage = nullptr;
    static inline decltype(GLFunctions::TexParameteri) texParameter = nullptr;
    explicit DriverCalls(bool onlyLinear = false) {
        draws = uploads = nearest = 0;
        linearOnly = onlyLinear;
        drawElements = std::exchange(g_gl.DrawElements, [](gl::Enum mode, gl::Sizei count, gl::Enum type, const void* indices) {
            ++draws;
            drawElements(mode, count, type, indices);
        });
        texSubImage = std::exchange(g_gl.TexSubImage2D, [](gl::Enum target, gl::Int level, gl::Int x, gl::Int y, gl::Sizei w,
                                                           gl::Sizei h, gl::Enum format, gl::Enum type, const void* pixels) {
            ++uploads;
            texSubImage(target, level, x, y, w, h, format, type, pixels);
        });
        texParameter = std::exchange(g_gl.TexParameteri, [](gl::Enum target, gl::Enum name, gl::Int value) {
            const bool filter = name == gl::TEXTURE_MAG_FILTER;
            if (filter && value == static_cast<gl::Int>(gl::NEAREST)) ++nearest;
            if (filter && linearOnly) value = static_cast<gl::Int>(gl::LINEAR);
            texParameter(target, name, value);
        });
    }
    ~DriverCalls() {
        g_gl.DrawElements = drawElements;
        g_gl.TexSubImage2D = texSubImage;
        g_gl.TexParameteri = texParameter;
    }
};

// TrueText in DejaVu Sans ("plain") on the OpenGL window.
class GLTextTest : public RenderGLTest {
protected:
    void StartText(int width, int height) {
        Open(width, height);
        std::filesystem::create_directories(dir_ / "fonts");
        std::filesystem::copy_file(kDejaVuSans, dir_ / "fonts/dejavu.ttf");
        dir_.Write("fonts/plain.fn2", "font = \"fonts/dejavu.ttf\"\n");
        g_config.true_text = true;
        TrueText_Init();
        ASSERT_TRUE(TrueText_Running());
    }
    void TearDown() override {
        TrueText_Destroy();
        RenderGLTest::TearDown();
    }
    static void Text(const std::string& text, float x, float y, float angle = 0, float scale = 1) {
        TrueText_Render(text.c_str(), true, "plain", 18, x, y, angle, scale, scale, 0, 0, 9, 0xFFFFFFFFu);
        TrueText_Render(text.c_str(), false, "plain", 18, x, y, angle, scale, scale, 0, 0, 9, 0xFFFFFFFFu);
    }

    MountedDir dir_;
};

TEST_F(RenderGLTest, UnknownBlendFactorsMapToOne) {
    EXPECT_EQ(GL_BlendFactor(0), gl::ONE);
    EXPECT_EQ(GL_BlendFactor(11), gl::ONE);
    EXPECT_EQ(GL_BlendFactor(kBlendFactorUnchanged), gl::ONE);
    EXPECT_EQ(GL_BlendFactor(1), gl::ZERO);
    EXPECT_EQ(GL_BlendFactor(6), gl::ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(GL_BlendFactor(10), gl::ONE_MINUS_DST_COLOR);
}

TEST_F(RenderGLTest, MaxBlendingIsAdditiveWithoutTheBlendEquation) {
    Open(32, 16);
    const auto blendEquation = g_gl.BlendEquation;
    const float background[3] = {0.4f, 0.2f, 0.8f};  // 102, 51, 204
    const float source[3] = {0.2f, 0.6f, 0.4f};      // 51, 153, 102
    // A driver without the entry point: the equation stays the context's first, add.
    g_gl.BlendEquation = nullptr;
    Begin();
    Box(0, 0, 0, 32, 16, background);
    SetBlendMode(kBlendMax);
    Box(0, 0, 0, 16, 16, source);
    FlushBatch(kAllBatchSlots);
    g_gl.BlendEquation = blendEquation;
    SetBlendMode(kBlendMax);
    Box(16, 0, 0, 16, 16, source);
    End();
    EXPECT_EQ(At(8, 8), 0x99CCFFu) << "the sum, saturated";
    EXPECT_EQ(At(24, 8), 0x6699CCu) << "the larger of each channel";
}

TEST_F(RenderGLTest, TargetsAreRefusedWithTheExtensionHidden) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The entry points are fetched once per process: a fresh one sees the extension hidden.
    EXPECT_EXIT(
        {
            setenv("GL_EXT_framebuffer_object", "0", 1);
            SDL_Window* window = StartGLWindowRenderer(32, 32, 32, 32);
            const bool refused = window && !GLHasFramebufferObjects() &&
                                 !CreateBlankTexture(16, 16, 0, 0, true, false, true, false, true);
            Texture* plain = CreateBlankTexture(16, 16, 0, 0, true, false, false, false, true);
            std::exit(refused && plain ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(RenderGLTest, TargetMadeWhileAnotherIsBoundLeavesThatOneBound) {
    Open(64, 32);
    Texture* first = CreateBlankTexture(16, 16, 0, 0, true, false, true, false, true);
    ASSERT_NE(first, nullptr);
    Begin();
    ASSERT_TRUE(BeginRenderToTexture(first, 0xFF000000u));
    Box(0, 0, 0, 8, 16, kRed);
    FlushBatch(kAllBatchSlots);
    Texture* second = CreateBlankTexture(16, 16, 0, 0, true, false, true, false, true);
    ASSERT_NE(second, nullptr);
    Box(8, 0, 0, 8, 16, kGreen);
    EndRenderToTexture();
    DrawSprite(first, "main", 0, 0, 0, 0, 1, 1, 1, nullptr, 0, 0, 0, 0);
    End();
    EXPECT_EQ(At(4, 8), 0xFF0000u);
    EXPECT_EQ(At(12, 8), 0x00FF00u) << "drawn into the first target, not the window";
    EXPECT_EQ(At(40, 8), 0u);
}

TEST_F(RenderGLTest, WithTheDepthBufferLaterSpritesOnTheSamePlaneWin) {
    Open(48, 16);
    g_renderer.zbuffer = true;
    Begin();
    SetDepthTest(true);
    Box(0, 0, 0, 32, 16, kRed);
    Box(8, 0, 0, 8, 16, kGreen);       // the same plane: drawn over
    Box(24, 0, -10, 8, 16, kBlue);     // behind: hidden
    SetDepthTest(false);
    Box(32, 0, -50, 16, 16, kBlue);    // no test, no depth written
    SetDepthTest(true);
    Box(40, 0, -10, 8, 16, kGreen);    // nearer than nothing written there
    End();
    EXPECT_EQ(At(4, 8), 0xFF0000u);
    EXPECT_EQ(At(12, 8), 0x00FF00u);
    EXPECT_EQ(At(28, 8), 0xFF0000u);
    EXPECT_EQ(At(36, 8), 0x0000FFu);
    EXPECT_EQ(At(44, 8), 0x00FF00u);
}

TEST_F(RenderGLTest, ReadbackIsBottomUpInPictureByteOrder) {
    Open(40, 30);
    Begin();
    Box(0, 0, 0, 10, 5, kRed);
    Box(30, 25, 0, 10, 5, kBlue);
    EndScene();
    Surface capture;
    ASSERT_TRUE(GL_ReadBackBuffer(0, 0, 40, 30, capture));
    ASSERT_EQ(capture.width, 40);
    ASSERT_EQ(capture.height, 30);
    // Bytes B, G, R, A: the word reads 0xAARRGGBB.
    EXPECT_EQ(capture.Row(0)[35] & 0xFFFFFFu, 0x0000FFu) << "the bottom row first";
    EXPECT_EQ(capture.Row(29)[5] & 0xFFFFFFu, 0xFF0000u);
    ASSERT_TRUE(GL_ReadBackBuffer(30, 25, 40, 30, capture));
    EXPECT_EQ(capture.width, 10);
    EXPECT_EQ(capture.Row(0)[0] & 0xFFFFFFu, 0x0000FFu);
}

TEST_F(RenderGLTest, RecreatedBackEndDrawsTexturesAndTargetsAgain) {
    Open(32, 16);
    Texture* image = TexelTexture(2, 2, {0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u, 0xFFFF0000u});
    Texture* target = CreateBlankTexture(8, 8, 0, 0, true, false, true, false, true);
    ASSERT_TRUE(image && target);
    const uint32_t generation = image->deviceGeneration;
    ReleaseDeviceTextures();
    CloseRenderer();
    InitRenderer(window_);
    ReloadDeviceTextures();
    ASSERT_TRUE(HasRenderTarget(target));
    // Blank textures come back empty, and say so: fill the image again as its owner would.
    EXPECT_NE(image->deviceGeneration, generation);
    const uint8_t red[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    UpdateTexture(0, 0, image, 2, 2, red, 1);
    Begin();
    ASSERT_TRUE(BeginRenderToTexture(target, 0xFF00FF00u));
    EndRenderToTexture();
    DrawSprite(image, "main", 0, 0, 0, 0, 1, 4, 4, nullptr, 0, 0, 0, 0);
    DrawSprite(target, "main", 16, 0, 0, 0, 1, 1, 1, nullptr, 0, 0, 0, 0);
    End();
    EXPECT_EQ(At(4, 4), 0xFF0000u);
    EXPECT_EQ(At(20, 4), 0x00FF00u);
}

// Each new string uploads its block into the one cache texture and draws a quad from it.
// On a software rasteriser an upload into a texture that sent draws read waits for them,
// so the quads must reach the driver as one draw after the frame's last upload.
TEST_F(GLTextTest, AFrameOfChangingTextIsOneDrawAfterItsUploads) {
    StartText(640, 480);
    constexpr int kStrings = 40;
    const int blocksBefore = TrueText_BlocksRendered();
    {
        const DriverCalls calls;
        Begin();
        for (int i = 0; i < kStrings; ++i)
            Text("score " + std::to_string(7919 * (i + 1)), static_cast<float>(i % 4 * 160), static_cast<float>(i / 4 * 24));
        End();
        EXPECT_EQ(TrueText_BlocksRendered() - blocksBefore, kStrings) << "every string a new block";
        EXPECT_EQ(DriverCalls::uploads, kStrings);
        EXPECT_EQ(DriverCalls::draws, 1) << "an upload sent the held quads, or a string broke the merge";
    }
    // Each string shows, drawn from its own new block.
    for (int i = 0; i < kStrings; ++i) {
        bool inked = false;
        for (int y = i / 4 * 24; y < i / 4 * 24 + 20 && !inked; ++y)
            for (int x = i % 4 * 160; x < i % 4 * 160 + 60 && !inked; ++x) inked = At(x, y) != 0;
        EXPECT_TRUE(inked) << "string " << i;
    }
}

// Text drawn texel for pixel is point-sampled, which a software rasteriser does at a
// fraction of the filtering's cost: the pixels must be the filtered ones exactly, for
// blocks upright and turned in the cache. Scaled or rotated text keeps the filter.
TEST_F(GLTextTest, TextDrawnTexelForPixelIsPointSampledWithTheFilteredPixels) {
    StartText(640, 480);
    const auto label = [](int i) { return std::string(static_cast<std::size_t>(i % 7 + 1), 'W') + "iy " + std::to_string(i * 37); };
    const auto frame = [&](bool linearOnly) {
        const DriverCalls calls(linearOnly);
        Begin();
        for (int i = 0; i < 24; ++i) Text(label(i), static_cast<float>(i % 3 * 210 + 3), static_cast<float>(i / 3 * 26 + 1));
        End();
        return DriverCalls::nearest;
    };
    EXPECT_GT(frame(false), 0) << "unscaled upright text samples the nearest texel";
    int turned = 0;
    for (int i = 0; i < 24; ++i) {
        TrueText_Block block;
        TrueText_Layout("plain", label(i).c_str(), block, false, 18, 0, 0, 9);
        turned += block.rotated ? 1 : 0;
    }
    ASSERT_GT(turned, 0) << "the case meant to cover blocks turned in the cache";
    ASSERT_LT(turned, 24) << "the case meant to cover upright blocks";
    const std::vector<uint32_t> pointSampled = pixels_;
    frame(true);
    EXPECT_TRUE(pixels_ == pointSampled) << "point sampling changed the pixels";

    struct Case {
        const char* what;
        float angle, scale;
    } cases[] = {{"scaled", 0, 1.5f}, {"rotated", 30, 1}, {"a quarter turn", 90, 1}};
    for (const Case& c : cases) {
        const DriverCalls calls;
        Begin();
        Text("scaled or turned", 200, 200, c.angle, c.scale);
        End();
        EXPECT_EQ(DriverCalls::nearest, 0) << c.what;
    }
}

}  // namespace
