/*
 * Builds sprite and rectangle quads, queues them in batch slots and sends every draw through one
 * client vertex array to the back end. A quad is first laid out in game coordinates: flip, pivot,
 * rotation, texture scroll and tilt. The letterbox then maps it into window pixels, and BatchQuad
 * appends it to the current slot. A slot is flushed when the device texture or addressing mode
 * changes, or when it is full. Flushes, triangle lists and quads drawn without batching all copy
 * their vertices into the client array with LockVertices, bind the texture and call DrawIndexed.
 * DrawIndexed converts the locked vertices once, just before the back end draws them.
 */
#include "graphics/sprite_batch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "core/log.h"
#include "core/string_utils.h"
#include "graphics/render.h"
#include "graphics/render_backend.h"
#include "graphics/texture.h"

namespace {

// Pi / 180, so an angle in degrees times this is radians.
constexpr float kDegreesToRadians = 0.017453292f;

// A slot's queue: how many vertices and indices are written in its region of the batch arrays, and
// the texture, device handle and mode they all share.
struct BatchSlot {
    int vertexCount = 0;
    int indexCount = 0;
    Texture* texture = nullptr;
    // Compared instead of the texture pointer, so Texture objects with the same device handle
    // queue together.
    uintptr_t deviceTexture = 0;
    int mode = kAddressClamp;
};

// All slots share two arrays; slot i's vertices start at i * kBatchSlotVertices and its indices at
// i * kBatchSlotIndices. A slotCount of 0 means no slots, and quads are then drawn one at a time.
struct Batch {
    int slotCount = 0;
    int currentSlot = 0;
    std::vector<RenderVertex> vertices;
    std::vector<uint16_t> indices;
    std::array<BatchSlot, kMaxBatchSlots> slots;
};

struct ClientArray {
    std::unique_ptr<RenderVertex[]> vertices;
    int lockedCount = 0;  // vertices at the start still awaiting conversion
    int drawCount = 0;    // vertices the next indexed draw reads
    float texelU = 0.0f;  // half-texel offsets of the bound texture, 0 when none
    float texelV = 0.0f;
};

Batch g_batch;
ClientArray g_client;

// Counters wrap instead of overflowing; a huge area saturates.
void AddCount(int32_t& counter, int64_t amount) {
    // Added in unsigned arithmetic so the wrap is defined: INT32_MAX plus 1 gives INT32_MIN.
    counter = static_cast<int32_t>(static_cast<uint32_t>(counter) + static_cast<uint32_t>(amount));
}

int32_t TruncatedArea(float area) {
    constexpr float kLimit = static_cast<float>(std::numeric_limits<int32_t>::max());
    // The negated test also catches NaN, which then gives 0; anything from 2^31 up, infinity
    // included, gives INT32_MAX.
    if (!(area < kLimit)) return std::isnan(area) ? 0 : std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(area);
}

// Scripts hand in colours and alphas: anything not a number counts as 0.
float Unit(float value) {
    // NaN fails the comparison and becomes 0; 1.5 gives 1, and -0.2 gives 0.
    return value > 0.0f ? std::min(value, 1.0f) : 0.0f;
}

// Clamp when every coordinate lies in 0 .. just above 1, else wrap.
bool ClampsCoordinate(float t) {
    // 1.0 scales to 4095 and clamps; 1.0002 gives about 4095.8 and clamps; 1.0003 gives about
    // 4096.2 and wraps; -0.0002 gives about -0.82 and clamps.
    const float scaled = t * 4095.0f;
    return scaled > -1.0f && scaled < 4096.0f;
}

int AddressModeFor(float u0, float v0, float u1, float v1) {
    const bool clamp = ClampsCoordinate(u0) && ClampsCoordinate(v0) && ClampsCoordinate(u1) && ClampsCoordinate(v1);
    return clamp ? kAddressClamp : kAddressWrap;
}

// Callers build index lists themselves: none may read past the vertices drawn.
bool IndicesWithin(const uint16_t* indices, int indexCount, int vertexCount) {
    // An empty list passes for any vertex count above 0; with 0 vertices every list fails.
    uint16_t largest = 0;
    for (int i = 0; i < indexCount; ++i) largest = std::max(largest, indices[i]);
    return largest < vertexCount;
}

// Each vertex gets this once before it is drawn. It is shifted by the view offset, and its depth
// is flipped to cameraDistance - z. The half-texel offsets are added when asked for, and red and
// blue are swapped for back ends that need that. Running it twice would add the offsets twice,
// which is why ConvertLockedVertices zeroes lockedCount.
void ConvertRange(RenderVertex* vertices, int count, bool halfTexel) {
    const RendererState& r = g_renderer;
    const float du = halfTexel ? g_client.texelU : 0.0f;
    const float dv = halfTexel ? g_client.texelV : 0.0f;
    const bool swap = Backend().Facts().redBlueSwapped;
    for (int i = 0; i < count; ++i) {
        RenderVertex& v = vertices[i];
        v.x += r.viewOffsetX;
        v.y += r.viewOffsetY;
        v.z = r.cameraDistance - v.z;
        v.u += du;
        v.v += dv;
        if (swap) v.color = SwapRedBlue(v.color);
    }
}

void RecordSlot(BatchSlot& slot, Texture* texture, uintptr_t device, int mode) {
    slot.texture = texture;
    slot.deviceTexture = device;
    slot.mode = mode;
}

void TiltQuad(RenderVertex v[4], float x, float y, float z, float xTilt, float yTilt) {
    if (xTilt == 0.0f && yTilt == 0.0f) return;  // most quads: not even the corners' addresses
    float* ys[4] = {&v[0].y, &v[1].y, &v[2].y, &v[3].y};
    float* xs[4] = {&v[0].x, &v[1].x, &v[2].x, &v[3].x};
    float* zs[4] = {&v[0].z, &v[1].z, &v[2].z, &v[3].z};
    // The x tilt turns y against z about (y, z); the y tilt then turns x against z about (x, z).
    RotateQuad(ys, zs, xTilt, y, z);
    RotateQuad(xs, zs, yTilt, x, z);
}

// A texture the device refused has no pixels to draw with: its quads would come out as
// plain rectangles.
bool Refused(const Texture* texture) { return texture && !DeviceHandle(texture); }

// Game coordinates to window pixels (nothing while a render target is drawn into, or
// without aspect correction).
void LetterboxVertices(RenderVertex* vertices, int count) {
    const RendererState& r = g_renderer;
    // Into a render target the vertices stay in the target's own pixels.
    if (!r.aspectCorrection || r.renderTargetActive) return;
    for (int i = 0; i < count; ++i) {
        vertices[i].x = vertices[i].x * r.scaleX + r.offsetX;
        vertices[i].y = vertices[i].y * r.scaleY + r.offsetY;
    }
}

// The vertices in the client array, their 0..1 texture coordinates on the rectangle;
// null when the array is missing or too small.
RenderVertex* CopyToClientArray(const RenderVertex* vertices, int count, const SpriteRect& uv) {
    // Locking converts any vertices still locked from the previous lock before handing the array
    // out again.
    RenderVertex* out = LockVertices(count);
    if (!out) return nullptr;
    const float du = uv.u1 - uv.u0, dv = uv.v1 - uv.v0;
    for (int i = 0; i < count; ++i) {
        out[i] = vertices[i];
        out[i].u = uv.u0 + vertices[i].u * du;
        out[i].v = uv.v0 + vertices[i].v * dv;
    }
    return out;
}

void DrawCopied(const uint16_t* indices, int indexCount, Texture* texture, int mode) {
    BindTexture(texture, mode);
    DrawIndexed(indices, indexCount);
    // Three indices make one triangle, so a quad's 6 indices count as 2.
    AddCount(g_renderer.statistics.trianglesDrawn, indexCount / 3);
    AddCount(g_renderer.statistics.drawCalls, 1);
}

// Vertices already in window pixels: a batch slot's, or a quad drawn without batching.
// A texture released since its quads were queued draws nothing.
void DrawMapped(const RenderVertex* vertices, int count, const uint16_t* indices, int indexCount, Texture* texture,
                int mode) {
    if (Refused(texture) || !CopyToClientArray(vertices, count, SpriteRect{})) return;
    DrawCopied(indices, indexCount, texture, mode);
}

}  // namespace

void DrawSprite(Texture* texture, const char* spriteName, float x, float y, float z, float angle, float alpha,
                float scaleX, float scaleY, const float* rgb, float uScroll, float vScroll, float xTilt, float yTilt) {
    const SpriteRect s = GetSprite(texture, spriteName);
    DrawTexturedQuad(x, y, z, s.width, s.height, s.u0, s.v0, s.u1, s.v1, texture, angle, alpha, scaleX, scaleY, rgb,
                     s.pivotX, s.pivotY, uScroll, vScroll, xTilt, yTilt);
}

void DrawTexturedQuad(float x, float y, float z, float width, float height, float u0, float v0, float u1, float v1,
                      Texture* texture, float angle, float alpha, float scaleX, float scaleY, const float* rgb,
                      float pivotX, float pivotY, float uScroll, float vScroll, float xTilt, float yTilt) {
    // A zero size, zero scale or zero alpha draws and counts nothing. A NaN alpha passes this test
    // and becomes 0 in Unit.
    if (width == 0.0f || height == 0.0f || scaleX == 0.0f || scaleY == 0.0f || alpha == 0.0f) return;
    alpha = Unit(alpha);
    // A negative scale mirrors the quad: the texture coordinates swap and the pivot moves to the
    // other side, so the flip happens about the same point. For width 32, a pivotX of 8 becomes
    // 24.
    if (scaleX < 0.0f) {
        scaleX = -scaleX;
        std::swap(u0, u1);
        pivotX = width - pivotX;
    }
    if (scaleY < 0.0f) {
        scaleY = -scaleY;
        std::swap(v0, v1);
        pivotY = height - pivotY;
    }
    // Corners relative to the pivot: width 32, pivotX 8 and scaleX 2 give left -16 and right 48.
    const float left = -pivotX * scaleX, right = (width - pivotX) * scaleX;
    const float top = -pivotY * scaleY, bottom = (height - pivotY) * scaleY;
    const auto [c, s] = CosSinOf(angle * kDegreesToRadians);
    const float corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    if (uScroll != 0.0f || vScroll != 0.0f) {
        // Only the fractional scroll is added: 2.25 adds 0.25. fmod keeps the sign, so -1.25 adds
        // -0.25.
        const float su = std::fmod(uScroll, 1.0f), sv = std::fmod(vScroll, 1.0f);
        u0 += su, u1 += su, v0 += sv, v1 += sv;
    }
    const float us[4] = {u0, u1, u1, u0};
    const float vs[4] = {v0, v0, v1, v1};
    const uint32_t packed = rgb ? PackARGB(Unit(rgb[0]), Unit(rgb[1]), Unit(rgb[2]), alpha)
                                : PackARGB(1.0f, 1.0f, 1.0f, alpha);
    RenderVertex v[4];
    for (int i = 0; i < 4; ++i) {
        const float dx = corners[i][0], dy = corners[i][1];
        // Each corner offset is rotated by the angle and placed at (x, y), so the quad turns about
        // its pivot.
        v[i] = {x + dx * c - dy * s, y + dx * s + dy * c, z, packed, us[i], vs[i]};
    }
    // Tilt about the quad's own position in game units, then map into the window,
    // so a tilted quad lands in the same place at every window size.
    TiltQuad(v, x, y, z, xTilt, yTilt);
    LetterboxVertices(v, 4);
    // The mode is taken from the scrolled coordinates: u from 0.25 to 1.25 reaches past 1 and
    // wraps.
    DrawImage(v, texture, AddressModeFor(u0, v0, u1, v1));
    // Counted from the size in game units, before the window's scale.
    AddCount(g_renderer.statistics.pixelsDrawn, TruncatedArea(width * height * scaleX * scaleY));
}

void DrawRectangle(const float* rgb, float x, float y, float z, float width, float height, float angle, float alpha,
                   float scale) {
    // No texture and a pivot at the top-left corner, so the rectangle turns about (x, y).
    DrawTexturedQuad(x, y, z, width, height, 0, 0, 0, 0, nullptr, angle, alpha, scale, scale, rgb, 0, 0, 0, 0, 0, 0);
}

void RotateQuad(float* first[4], float* second[4], float angleDegrees, float centre1, float centre2) {
    if (angleDegrees == 0.0f) return;
    const float a = angleDegrees * kDegreesToRadians;
    const float c = std::cos(a), s = std::sin(a);
    for (int i = 0; i < 4; ++i) {
        const float d1 = *first[i] - centre1, d2 = *second[i] - centre2;
        *first[i] = centre1 + d1 * c - d2 * s;
        *second[i] = centre2 + d2 * c + d1 * s;
    }
}

void DrawImage(const RenderVertex vertices[4], Texture* texture, int mode) {
    // A refused texture's quad is not even counted as an image.
    if (Refused(texture)) return;
    AddCount(g_renderer.statistics.imagesDrawn, 1);
    // BatchQuad returns false only when no slot is allocated; the quad is then drawn alone.
    if (!BatchQuad(vertices, texture, mode)) DrawMapped(vertices, 4, kQuadIndices, 6, texture, mode);
}

void SelectBatchSlot(Texture* texture, int mode) {
    BatchSlot& slot = g_batch.slots[g_batch.currentSlot];
    const uintptr_t device = DeviceHandle(texture);
    // An empty slot takes on whatever texture and mode come next.
    if (slot.vertexCount == 0) {
        RecordSlot(slot, texture, device, mode);
        return;
    }
    // A quad takes 4 vertices and 6 indices. The vertex limit is reached first: 512 quads use 2048
    // vertices but only 3072 indices.
    const bool fits = slot.indexCount + 6 <= kBatchSlotIndices && slot.vertexCount + 4 <= kBatchSlotVertices;
    if (device == slot.deviceTexture && mode == slot.mode && fits) return;
    // Only this slot is drawn, and it is then restarted for the new texture.
    FlushBatch(g_batch.currentSlot);
    RecordSlot(slot, texture, device, mode);
}

bool BatchQuad(const RenderVertex vertices[4], Texture* texture, int mode) {
    if (g_batch.slotCount == 0) return false;
    SelectBatchSlot(texture, mode);
    const int slotIndex = g_batch.currentSlot;
    BatchSlot& slot = g_batch.slots[slotIndex];
    RenderVertex* store = g_batch.vertices.data() + slotIndex * kBatchSlotVertices;
    uint16_t* indices = g_batch.indices.data() + slotIndex * kBatchSlotIndices;
    const int n = slot.vertexCount;
    // Element by element: a copy of the whole quad becomes a library call.
    for (int i = 0; i < 4; ++i) store[n + i] = vertices[i];
#pragma GCC unroll 6
    // Indices are offset by the vertices already in the slot; the largest, 2044 + 3, fits in 16
    // bits.
    for (int i = 0; i < 6; ++i) indices[slot.indexCount + i] = static_cast<uint16_t>(n + kQuadIndices[i]);
    slot.vertexCount += 4;
    slot.indexCount += 6;
    return true;
}

void FlushBatch(int n) {
    // n is clamped to the last slot, so kAllBatchSlots (100) flushes every slot. Slots are drawn
    // in index order, not in the order they were filled.
    const int last = std::min(n, g_batch.slotCount - 1);
    for (int i = 0; i <= last; ++i) {
        BatchSlot& slot = g_batch.slots[i];
        if (slot.vertexCount <= 0) continue;
        DrawMapped(g_batch.vertices.data() + i * kBatchSlotVertices, slot.vertexCount,
                   g_batch.indices.data() + i * kBatchSlotIndices, slot.indexCount, slot.texture, slot.mode);
        // Reset even when DrawMapped drew nothing, so those quads are dropped rather than kept.
        slot.vertexCount = slot.indexCount = 0;
    }
}

void DrawTriangles(const RenderVertex* vertices, int count, const uint16_t* indices, int indexCount, Texture* texture,
                   int mode, const char* spriteName) {
    if (Refused(texture)) return;
    // Quads queued before these triangles were drawn before them: they go first.
    FlushBatch(kAllBatchSlots);
    SpriteRect uv;
    // Without a texture or a sprite name, uv keeps its default SpriteRect.
    if (texture && spriteName) uv = GetSprite(texture, spriteName);
    RenderVertex* out = CopyToClientArray(vertices, count, uv);
    if (!out) return;
    // The letterbox is applied to the copy, so the caller's vertices are left unchanged.
    LetterboxVertices(out, count);
    DrawCopied(indices, indexCount, texture, mode);
}

void AllocateBatchBuffers() {
    // An existing single slot is kept with its queued quads; any other count is rebuilt as one
    // empty slot.
    if (g_batch.slotCount == 1) return;
    g_batch = Batch{};
    g_batch.slotCount = 1;
    g_batch.vertices.resize(kBatchSlotVertices);
    g_batch.indices.resize(kBatchSlotIndices);
}

void FreeBatchBuffers() {
    // Drops the slots and any quads still queued in them; slotCount returns to 0 and batching
    // stops.
    if (g_batch.slotCount != 0) g_batch = Batch{};
}

void SelectCurrentBatchSlot(int slot) {
    // Scripts may pass anything: only existing slots can be chosen.
    g_batch.currentSlot = std::clamp(slot, 0, std::max(g_batch.slotCount - 1, 0));
}

int PendingBatchVertices(int slot) {
    // Any slot number outside the allocated ones reports 0 vertices.
    return slot >= 0 && slot < g_batch.slotCount ? g_batch.slots[slot].vertexCount : 0;
}

bool CreateVertexBuffer() {
    // Reset before allocating, so a failed allocation leaves no array, and LockVertices then
    // refuses every draw.
    g_client = ClientArray{};
    g_client.vertices.reset(new (std::nothrow) RenderVertex[kClientVertexCapacity]);
    if (g_client.vertices) return true;
    VELK_WARNING("CreateVertexBuffer ERROR: Could not create vertex buffer!");
    return false;
}

void FreeVertexBuffer() {
    g_client = ClientArray{};
}

RenderVertex* LockVertices(int count) {
    ConvertLockedVertices(false);
    if (!g_client.vertices) return nullptr;
    if (count < 0 || count > kClientVertexCapacity) {
        // Never written past the array: such a draw is refused.
        VELK_WARNING("LockVertices: %d vertices refused, the array holds %d", count, kClientVertexCapacity);
        return nullptr;
    }
    // Both counts are set: lockedCount falls to 0 once the vertices are converted, while drawCount
    // keeps what DrawIndexed may read.
    g_client.lockedCount = count;
    g_client.drawCount = count;
    return g_client.vertices.get();
}

void ConvertLockedVertices(bool halfTexel) {
    // After a conversion lockedCount is 0, so a second DrawIndexed on the same lock does not shift
    // the vertices again.
    if (!g_client.vertices || g_client.lockedCount == 0) return;
    ConvertRange(g_client.vertices.get(), g_client.lockedCount, halfTexel);
    g_client.lockedCount = 0;
}

void BindTexture(Texture* texture, int mode, bool oneToOne) {
    g_renderer.currentTexture = texture;
    const DeviceTexture* device = texture ? texture->device.get() : nullptr;
    // Without a texture the offsets stored below are those of a default TexelSize.
    TexelSize texel;
    if (device)
        texel = device->Bind(mode, oneToOne);
    else
        Backend().BindNoTexture(mode, oneToOne);
    g_client.texelU = texel.u;
    g_client.texelV = texel.v;
}

void DrawIndexed(const uint16_t* indices, int indexCount) {
    RenderBackend& backend = Backend();
    // The half-texel offsets used here are the ones the last BindTexture stored, so the texture
    // must be bound before this call, as DrawCopied does.
    ConvertLockedVertices(backend.Facts().halfTexelOffset);
    // Fewer than 3 indices cannot make a triangle.
    if (!g_client.vertices || !indices || indexCount < 3 || g_client.drawCount == 0) return;
    if (!IndicesWithin(indices, indexCount, g_client.drawCount)) {
        VELK_WARNING("DrawIndexed: an index reaches past the %d locked vertices", g_client.drawCount);
        return;
    }
    backend.DrawIndexed(g_client.vertices.get(), g_client.drawCount, indices, indexCount);
}
