#pragma once
// Indexed draws of the OpenGL back end held back and merged while nothing between them
// changes the device's state: consecutive draws with one texture, addressing mode and
// filter become one. Uploads into a texture do not flush it unless they overwrite texels a
// held draw samples, so a frame's text uploads and the draws between them reach the driver
// without stalling on each other (software rasterisers wait for queued draws before
// writing a texture they read).
//   Queue_Reserve     room for a full queue, so that adding never allocates
//   Queue_Add         appends a draw; false when it does not fit (flush, then add again)
//   Queue_Samples     whether a held draw may sample the given texel rectangle of a texture
//   Queue_Clear       forgets the held draws
#include <cstdint>
#include <vector>

#include "graphics/sprite_batch.h"

struct TexelBox {
    float u0, v0, u1, v1;  // the texture coordinates a draw spans
};

struct DrawQueue {
    uint32_t texture = 0;
    int mode = 0;
    bool nearest = false;
    std::vector<RenderVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<TexelBox> boxes;  // one per held draw
    bool Empty() const { return indices.empty(); }
};

inline constexpr int kQueueVertices = 65536;  // 16-bit indices reach every one
inline constexpr int kQueueIndices = 98304;
inline constexpr int kQueueDraws = 1024;

void Queue_Reserve(DrawQueue& queue);
bool Queue_Add(DrawQueue& queue, uint32_t texture, int mode, bool nearest, const RenderVertex* vertices,
               int vertexCount, const uint16_t* indices, int indexCount);
// x, y, width, height in texels of a texture width x height.
bool Queue_Samples(const DrawQueue& queue, uint32_t texture, int x, int y, int width, int height, int textureWidth,
                   int textureHeight);
void Queue_Clear(DrawQueue& queue);
