// The back end with no device: the renderer's own texture and drawing code runs on it as
// on a real one, sizes and counts included, and nothing reaches a device.
#include <gtest/gtest.h>

#include "core/config.h"
#include "fixtures/image_fixtures.h"
#include "fixtures/mounted_dir.h"
#include "graphics/render.h"
#include "graphics/render_backend.h"
#include "graphics/sprite_batch.h"
#include "graphics/texture.h"

namespace {

class NullBackendTest : public testing::Test {
protected:
    void SetUp() override {
        InitConfigDefaults();
        InitRenderGlobals();
        UseBackend(NullBackend());
        ASSERT_TRUE(Backend().Init(nullptr));
        AllocateBatchBuffers();
    }
    void TearDown() override {
        ReleaseAllTextures();
        FreeBatchBuffers();
        Backend().Close();
        InitRenderGlobals();
    }

    Texture* Blank(int width, int height, bool renderTarget = false) {
        return CreateBlankTexture(width, height, 0, 0, true, false, renderTarget, false, false);
    }

    MountedDir dir_;
};

TEST_F(NullBackendTest, TexturesAreSizedAndCountedAsOnOpenGL) {
    dir_.Write("box.png", EncodeImage(FixtureFormat::Png, 100, 50, 4, PatternPixels(100, 50, 4)));
    Texture* image = LoadTexture("box");
    Texture* blank = Blank(100, 50);
    ASSERT_NE(blank, nullptr);
    for (const Texture* t : {image, blank}) {
        EXPECT_EQ(t->width, 128);
        EXPECT_EQ(t->height, 64);
        EXPECT_EQ(t->imageWidth, 100);
        EXPECT_EQ(t->memoryBytes, 128 * 64 * 4);
    }
    // The batch tells textures apart by their handles.
    EXPECT_NE(DeviceHandle(image), 0u);
    EXPECT_NE(DeviceHandle(blank), 0u);
    EXPECT_NE(DeviceHandle(image), DeviceHandle(blank));
    EXPECT_EQ(g_renderer.statistics.texturesAllocated, 2);

    // Nothing to draw into: a render target is refused and leaves no count behind.
    EXPECT_EQ(Blank(64, 64, true), nullptr);
    EXPECT_EQ(g_renderer.statistics.texturesAllocated, 2);
    blank->refCount = 0;
    ReleaseUnusedTextures();
    EXPECT_EQ(g_renderer.statistics.texturesAllocated, 1);
    EXPECT_EQ(g_renderer.statistics.textureBytes, 128 * 64 * 4);
}

TEST_F(NullBackendTest, QuadsGoThroughTheBatchToADrawThatShowsNothing) {
    Texture* first = Blank(32, 32);
    Texture* second = Blank(32, 32);
    for (Texture* t : {first, first, first, second})
        DrawTexturedQuad(100, 100, 0, 32, 32, 0, 0, 1, 1, t, 0, 1, 1, 1, nullptr, 16, 16, 0, 0, 0, 0);
    EXPECT_EQ(PendingBatchVertices(0), 4);
    FlushBatch(kAllBatchSlots);
    const DrawStatistics& s = g_renderer.statistics;
    EXPECT_EQ(s.imagesDrawn, 4);
    EXPECT_EQ(s.drawCalls, 2);
    EXPECT_EQ(s.trianglesDrawn, 8);
    EXPECT_EQ(g_renderer.currentTexture, second);
}

}  // namespace
