/*
 * Draws a bitmap's sprite as a grid of rows by columns cells, two triangles each, whose vertices
 * an effect can move on every update. Setup reads the counts and the effect, then builds three
 * vertex arrays. Base holds the rest positions and 0..1 texture coordinates, current holds the
 * positions the effect has moved, and render holds the transformed, coloured copies handed to the
 * draw call. update advances the shared time and writes current from base. render maps current
 * through the object's transform and the sprite's texture rectangle into render. Setup always ends
 * by building the grid, so the effects can then index all three arrays by vertex.
 */
#include "script/components/animated_grid_component.h"

#include <cmath>
#include <cstring>

#include "core/log.h"
#include "core/saturate.h"
#include "core/string_utils.h"
#include "script/lua_base.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDegreesToRadians = 0.017453292f;

// Truncates the script's number to an integer, or keeps the fallback, which is the current count,
// when the key is not a number.
int CountField(lua_State* L, const char* key, int fallback) {
    return LuaTableIsNumber(L, key) ? TruncateToInt(LuaTableGetNumber(L, key)) : fallback;
}

}  // namespace

void AnimatedGridComponent::setup(lua_State* L) {
    BitmapComponent::setup(L);
    // Absent counts keep the current values, which are 3 rows and 1 column on a fresh component.
    const int rowCount = CountField(L, kSetupKeys["rows"], rows);
    const int columnCount = CountField(L, kSetupKeys["columns"], columns);
    const char* fx = LuaTableGetString(L, kSetupKeys["fx"]);
    // A missing fx string, or any other string, leaves the effect unchanged.
    if (fx && std::strcmp(fx, "bend") == 0) {
        effect = kBend;
        // The range is in degrees; the speed is the swing period in the time units update
        // receives, so the defaults swing 5 degrees either way every 3 units.
        bendRange = LuaTableIsNumber(L, kSetupKeys["range"])
                        ? static_cast<float>(LuaTableGetNumber(L, kSetupKeys["range"]))
                        : 5.0f;
        bendSpeed = LuaTableIsNumber(L, kSetupKeys["speed"])
                        ? static_cast<float>(LuaTableGetNumber(L, kSetupKeys["speed"]))
                        : 3.0f;
    } else if (fx && std::strcmp(fx, "water") == 0) {
        effect = kWater;
    }
    buildGrid(rowCount, columnCount);
}

void AnimatedGridComponent::buildGrid(int rowCount, int columnCount) {
    // Counts come from the script: checked before anything is sized from them.
    const int64_t vertexCount = (int64_t{rowCount} + 1) * (int64_t{columnCount} + 1);
    if (rowCount < 1 || columnCount < 1 || vertexCount > kClientVertexCapacity)
        VELK_ERROR("AnimatedGridComponent: a grid of %d rows and %d columns is refused (at least 1 each, at most %d "
                   "vertices)",
                   rowCount, columnCount, kClientVertexCapacity);
    rows = rowCount;
    columns = columnCount;
    baseVertices.assign(static_cast<std::size_t>(vertexCount), RenderVertex{0, 0, 0, 0xFFFFFFFFu, 0, 0});
    indices.clear();
    // Each cell adds six indices, one per corner of its two triangles.
    indices.reserve(static_cast<std::size_t>(6 * rows * columns));
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            // o is the cell's top-left vertex in a row-major array of columns+1 vertices per row.
            // With 1 column, cell 0 gives triangles 0,1,3 and 0,3,2.
            const int o = i * (columns + 1) + j;
            for (const int index : {o, o + 1, o + columns + 2, o, o + columns + 2, o + columns + 1})
                indices.push_back(static_cast<uint16_t>(index));
        }
    }
    setGridPositions();
    setGridTexCoords();
    // Current and render start as copies of base, so an unmoved grid still draws and render can
    // write every slot.
    currentVertices = baseVertices;
    renderVertices = baseVertices;
}

void AnimatedGridComponent::setGridPositions() {
    // Positions span the component's size with the pivot at the origin; for example, width 100
    // over 4 columns steps 25 from -centerX.
    const float stepX = width / static_cast<float>(columns), stepY = height / static_cast<float>(rows);
    float y = -centerY;
    for (int i = 0; i <= rows; ++i, y += stepY) {
        float x = -centerX;
        for (int j = 0; j <= columns; ++j, x += stepX) {
            RenderVertex& v = baseVertices[static_cast<std::size_t>(i * (columns + 1) + j)];
            v.x = x;
            v.y = y;
        }
    }
}

void AnimatedGridComponent::setGridTexCoords() {
    const float stepU = 1.0f / static_cast<float>(columns), stepV = 1.0f / static_cast<float>(rows);
    // Texture coordinates run from 0 to 1 over the whole grid; render later maps them onto the
    // sprite's rectangle.
    float v = 0;
    for (int i = 0; i <= rows; ++i, v += stepV) {
        float u = 0;
        for (int j = 0; j <= columns; ++j, u += stepU) {
            RenderVertex& vertex = baseVertices[static_cast<std::size_t>(i * (columns + 1) + j)];
            vertex.u = u;
            vertex.v = v;
        }
    }
}

void AnimatedGridComponent::update(float dt) {
    time += dt;
    if (effect == kBend) bend();
    if (effect == kWater) ripple();
}

void AnimatedGridComponent::bend() {
    // A speed of 0 has no swing period: the grid stays as it is rather than turning NaN.
    if (bendSpeed == 0.0f || !std::isfinite(bendSpeed)) return;
    // Wrapping time into one period keeps the sine's argument small as play time grows.
    time = std::fmod(time, bendSpeed);
    // a is the swing angle in radians, at most bendRange degrees either way.
    const float a = std::sin(2.0f * kPi * time / bendSpeed) * bendRange * kDegreesToRadians;
    for (int i = 0; i <= rows; ++i) {
        // Row 0 turns by the full angle and the last row not at all, each about the origin; with 3
        // rows, row 1 turns by two thirds of a.
        const float b = a * (1.0f - static_cast<float>(i) / static_cast<float>(rows));
        const float c = std::cos(b), s = std::sin(b);
        for (int j = 0; j <= columns; ++j) {
            const std::size_t k = static_cast<std::size_t>(i * (columns + 1) + j);
            const RenderVertex& base = baseVertices[k];
            currentVertices[k].x = base.x * c - base.y * s;
            currentVertices[k].y = base.x * s + base.y * c;
        }
    }
}

void AnimatedGridComponent::ripple() {
    for (int i = 0; i <= rows; ++i) {
        for (int j = 0; j <= columns; ++j) {
            const std::size_t k = static_cast<std::size_t>(i * (columns + 1) + j);
            // The offsets grow with the row index, so row 0 stays still; x moves up to 4·row/6
            // units and y up to 4·row/5 units.
            const float d = static_cast<float>(i + j), row = static_cast<float>(i);
            currentVertices[k].x = baseVertices[k].x + 4.0f * row * std::cos(2.0f * d + 4.0f * time) / 6.0f;
            currentVertices[k].y = baseVertices[k].y + 4.0f * row * std::sin(d + 4.0f * time) / 5.0f;
        }
    }
}

void AnimatedGridComponent::render() {
    updateAbsoluteValues();
    // Nothing is drawn before a grid exists.
    if (renderVertices.empty()) return;
    const Transform t = effectiveTransform();
    const uint32_t colour = PackARGB(color[0], color[1], color[2], effectiveAlpha());
    const float angle = t.angle * kDegreesToRadians;
    const float c = std::cos(angle), s = std::sin(angle);
    // The grid's 0..1 coordinates land on the sprite's rectangle of the texture.
    const SpriteRect& sprite = drawnSprite();
    const float du = sprite.u1 - sprite.u0, dv = sprite.v1 - sprite.v0;
    for (std::size_t k = 0; k < currentVertices.size(); ++k) {
        const RenderVertex& in = currentVertices[k];
        // Each vertex is scaled, then rotated by the object's angle about the origin, then moved
        // to the object's position.
        const float x = t.scale_x * in.x, y = t.scale_y * in.y;
        RenderVertex& out = renderVertices[k];
        out.x = x * c - y * s + t.x;
        out.y = x * s + y * c + t.y;
        out.color = colour;
        // For example, a sprite spanning u 0.25 to 0.75 puts grid u 0.5 at u 0.5 of the texture.
        out.u = sprite.u0 + in.u * du;
        out.v = sprite.v0 + in.v * dv;
    }
    beginRender();
    DrawTriangles(renderVertices.data(), static_cast<int>(renderVertices.size()), indices.data(),
                  static_cast<int>(indices.size()), texture, kAddressWrap, nullptr);
    endRender();
}
