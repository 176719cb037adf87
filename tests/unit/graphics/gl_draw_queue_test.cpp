// Held OpenGL draws: which uploads must send them first, and when draws stop merging.
#include <gtest/gtest.h>

#include "graphics/gl_draw_queue.h"

namespace {

// A quad over texels [x0, x1) x [y0, y1) of a 64 x 64 texture.
void AddQuad(DrawQueue& queue, uint32_t texture, float x0, float y0, float x1, float y1, int mode = 3) {
    // Dividing by the 64-texel side gives normalised coordinates, e.g. x1 = 16 becomes 0.25.
    const float n = 64.0f;
    // The last two fields of each vertex carry the texture coordinates the queue checks; the
    // corners run around the quad.
    const RenderVertex v[4] = {{0, 0, 0, 0, x0 / n, y0 / n},
                               {1, 0, 0, 0, x1 / n, y0 / n},
                               {1, 1, 0, 0, x1 / n, y1 / n},
                               {0, 1, 0, 0, x0 / n, y1 / n}};
    // ASSERT_TRUE in a void helper returns only from the helper, so the test goes on after a
    // refused add.
    ASSERT_TRUE(Queue_Add(queue, texture, mode, false, v, 4, kQuadIndices, 6));
}

// The quads cover [0,16) x [0,16) and [32,48) x [32,40). A region starting at x = 16 still counts
// because filtering reads the neighbouring texel; one starting at 17 does not.
TEST(DrawQueue, UploadsSendTheHeldDrawsOnlyWhereTheyRead) {
    DrawQueue queue;
    AddQuad(queue, 7, 0, 0, 16, 16);
    AddQuad(queue, 7, 32, 32, 48, 40);
    struct Case {
        const char* what;
        uint32_t texture;
        int x, y, w, h;
        bool samples;
    } cases[] = {
        {"inside the first quad", 7, 4, 4, 2, 2, true},
        {"inside the second quad", 7, 40, 34, 2, 2, true},
        {"free room between them", 7, 20, 20, 8, 8, false},
        {"touching a quad's edge: filtering reads the neighbour", 7, 16, 0, 4, 4, true},
        {"a texel clear of the edge", 7, 17, 0, 4, 4, false},
        {"another texture", 8, 4, 4, 2, 2, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Queue_Samples(queue, c.texture, c.x, c.y, c.w, c.h, 64, 64), c.samples) << c.what;
}

TEST(DrawQueue, WrappedCoordinatesMayReadAnywhere) {
    DrawQueue queue;
    // Mode 1 with u reaching 128 spans twice the width. The queue then reports any region of
    // texture 7 as read, even y = 50, which lies outside the quad's rows 0 to 16.
    AddQuad(queue, 7, 0, 0, 128, 16, 1);
    EXPECT_TRUE(Queue_Samples(queue, 7, 40, 50, 2, 2, 64, 64));
}

TEST(DrawQueue, MergesOneTextureAndModeAndRebasesIndices) {
    DrawQueue queue;
    AddQuad(queue, 7, 0, 0, 8, 8);
    AddQuad(queue, 7, 8, 8, 16, 16);
    ASSERT_EQ(queue.vertices.size(), 8u);
    // The first quad's 4 vertices come first, so the second quad's indices are offset by 4.
    EXPECT_EQ(queue.indices[6], 4) << "the second quad's indices start past the first's vertices";
    const RenderVertex v[4] = {};
    // A refused add leaves the held draws as they are; the draw is not merged into them.
    EXPECT_FALSE(Queue_Add(queue, 8, 3, false, v, 4, kQuadIndices, 6)) << "another texture";
    EXPECT_FALSE(Queue_Add(queue, 7, 1, false, v, 4, kQuadIndices, 6)) << "another addressing mode";
    EXPECT_FALSE(Queue_Add(queue, 7, 3, true, v, 4, kQuadIndices, 6)) << "another filter";
    Queue_Clear(queue);
    EXPECT_TRUE(queue.Empty());
    EXPECT_FALSE(Queue_Samples(queue, 7, 0, 0, 8, 8, 64, 64)) << "nothing held, nothing to send";
}

TEST(DrawQueue, AFullQueueRefusesInsteadOfOverflowingItsIndices) {
    DrawQueue queue;
    const RenderVertex v[4] = {};
    // Counts accepted quads; the loop also stops at kQueueVertices so it cannot run forever if the
    // queue never refuses.
    int added = 0;
    while (Queue_Add(queue, 7, 3, false, v, 4, kQuadIndices, 6) && added < kQueueVertices) ++added;
    EXPECT_LE(queue.vertices.size(), static_cast<std::size_t>(kQueueVertices));
    EXPECT_LE(added, kQueueDraws);
}

}  // namespace
