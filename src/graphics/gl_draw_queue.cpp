/*
 * Collects draws that share a texture, address mode and filtering into one vertex and index list.
 * Queue_Add refuses a draw that changes that state or would pass a capacity; such a draw fits only
 * once Queue_Clear has emptied the lists. Each textured draw also leaves the box of texture
 * coordinates it spans, which Queue_Samples tests an upload rectangle against.
 */
#include "graphics/gl_draw_queue.h"

#include <algorithm>

namespace {

// Coordinates outside 0..1 wrap or mirror: such a draw may sample anywhere.
TexelBox BoxOf(const RenderVertex* vertices, int count) {
    TexelBox box{vertices[0].u, vertices[0].v, vertices[0].u, vertices[0].v};
    for (int i = 1; i < count; ++i) {
        box.u0 = std::min(box.u0, vertices[i].u), box.u1 = std::max(box.u1, vertices[i].u);
        box.v0 = std::min(box.v0, vertices[i].v), box.v1 = std::max(box.v1, vertices[i].v);
    }
    const bool inside = box.u0 >= 0.0f && box.v0 >= 0.0f && box.u1 <= 1.0f && box.v1 <= 1.0f;
    // A wrapped or mirrored draw may read any texel, so the whole texture is taken.
    if (!inside) return {0.0f, 0.0f, 1.0f, 1.0f};
    return box;
}

bool Overlaps(const TexelBox& box, float u0, float v0, float u1, float v1) {
    // Strict comparisons: boxes that only share an edge do not overlap.
    return box.u0 < u1 && u0 < box.u1 && box.v0 < v1 && v0 < box.v1;
}

}  // namespace

void Queue_Reserve(DrawQueue& queue) {
    queue.vertices.reserve(kQueueVertices);
    queue.indices.reserve(kQueueIndices);
    queue.boxes.reserve(kQueueDraws);
}

bool Queue_Add(DrawQueue& queue, uint32_t texture, int mode, bool nearest, const RenderVertex* vertices,
               int vertexCount, const uint16_t* indices, int indexCount) {
    // An empty draw is accepted and changes nothing, not even the queue's state.
    if (vertexCount <= 0 || indexCount <= 0) return true;
    if (!queue.Empty() && (texture != queue.texture || mode != queue.mode || nearest != queue.nearest)) return false;
    const std::size_t base = queue.vertices.size();
    const bool fits = base + static_cast<std::size_t>(vertexCount) <= kQueueVertices &&
                      queue.indices.size() + static_cast<std::size_t>(indexCount) <= kQueueIndices &&
                      queue.boxes.size() < kQueueDraws;
    if (!fits) return false;
    queue.texture = texture;
    queue.mode = mode;
    queue.nearest = nearest;
    queue.vertices.insert(queue.vertices.end(), vertices, vertices + vertexCount);
    // Rebased onto where this draw's vertices start: with 8 vertices queued, index 3 of this draw
    // becomes 11.
    for (int i = 0; i < indexCount; ++i) queue.indices.push_back(static_cast<uint16_t>(base + indices[i]));
    // An untextured draw samples nothing, so it leaves no box and does not count against
    // kQueueDraws.
    if (texture) queue.boxes.push_back(BoxOf(vertices, vertexCount));
    return true;
}

bool Queue_Samples(const DrawQueue& queue, uint32_t texture, int x, int y, int width, int height, int textureWidth,
                   int textureHeight) {
    if (queue.Empty() || texture != queue.texture || textureWidth <= 0 || textureHeight <= 0) return false;
    // A texel beyond the rectangle on each side: linear filtering reads neighbours.
    const float w = static_cast<float>(textureWidth), h = static_cast<float>(textureHeight);
    // With x 10 and width 4 on a 64-wide texture, u0 is 9/64 = 0.140625 and u1 is 15/64 =
    // 0.234375.
    const float u0 = static_cast<float>(x - 1) / w, u1 = static_cast<float>(x + width + 1) / w;
    const float v0 = static_cast<float>(y - 1) / h, v1 = static_cast<float>(y + height + 1) / h;
    return std::any_of(queue.boxes.begin(), queue.boxes.end(),
                       [&](const TexelBox& box) { return Overlaps(box, u0, v0, u1, v1); });
}

void Queue_Clear(DrawQueue& queue) {
    // clear keeps each vector's capacity, so the storage from Queue_Reserve is reused; texture,
    // mode and nearest stay as they were.
    queue.vertices.clear();
    queue.indices.clear();
    queue.boxes.clear();
}
