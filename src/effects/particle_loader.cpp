/*
 * Builds a particle system from a parcon file. Each root list whose first word is generator
 * becomes one emitter, read from the list itself or from the file its next word names; each key
 * list is matched, ignoring case, against tables of curve, range, flag and other keys, then by the
 * shape_mask prefix, and any other name is warned of once. FinishEmitter fills default curves and
 * rect and derives life and cycle from the latest key times. Limits from every generator are
 * summed against one bound, and slot arrays are made only once the whole file is read.
 */
#include "effects/particle_loader.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/log.h"
#include "core/saturate.h"
#include "core/string_utils.h"
#include "core/warned_once.h"
#include "effects/particle_system.h"
#include "formats/parcon.h"
#include "graphics/image_loader.h"
#include "graphics/surface.h"
#include "graphics/texture.h"
#include "storage/storage_path.h"

namespace {

constexpr std::size_t kShapeMaskKeyLength = 10;  // "shape_mask", then the channel
constexpr int kShapeMaskThreshold = 31;

std::unique_ptr<ParconList> ReadParconFile(Parcon& reader, const std::string& fileName) {
    if (!reader.OpenInclude(fileName)) VELK_ERROR("Parcon Error: Cannot find file %s!", fileName.c_str());
    return reader.ParseList(false, true);
}

// The particle slots the emitters read so far ask for, against the file's bound.
struct SlotBudget {
    // A reference: the file name string must outlive the budget, and limit errors name this outer
    // file even for a generator read from its own file.
    const std::string& fileName;
    long long used = 0;
};

// One key-list reader: the reader, a cursor on the key's name, the emitter and the file's
// slot budget.
struct KeyContext {
    const Parcon& reader;
    ParconCursor cursor;
    ParticleEmitter& emitter;
    SlotBudget& budget;
};

Texture& RequireTexture(const ParticleEmitter& emitter) {
    if (!emitter.texture) VELK_ERROR("Texture is not initialized!");
    return *emitter.texture;
}

// One key from the words after the cursor: time in seconds, then up to `values` values,
// each missing one repeating the one before.
void ReadCurveKey(const Parcon& reader, ParconCursor cursor, ParticleCurve& curve, int values) {
    const float seconds = reader.NextFloat(cursor, 0);
    float value[3] = {0, 0, 0};
    value[0] = reader.NextFloat(cursor, 0);
    // Example: "particle_color 0.25 1 0.5" read for three values gives time 250 and values 1, 0.5,
    // 0.5.
    for (int i = 1; i < values; ++i) value[i] = reader.HasNext(cursor) ? reader.NextFloat(cursor, 0) : value[i - 1];
    // Seconds become whole milliseconds by truncation, so 0.0015 s is key time 1.
    ParticleCurve_AddKey(curve, TruncateToInt(double{seconds} * 1000.0), value);
}

// A key written inline, or a list of key lists (read the same way, to any depth).
void ReadCurve(const Parcon& reader, const ParconList& list, ParticleCurve& curve, int values) {
    ParconCursor cursor{&list, 0};
    // Words after the key name mean the key is inline; otherwise each later item that is a list of
    // more than one item is read the same way, from the words after its own first item.
    if (reader.HasNext(cursor)) {
        ReadCurveKey(reader, cursor, curve, values);
        return;
    }
    while (reader.Advance(cursor)) {
        const ParconList* keys = reader.CurrentItemText(cursor);
        if (keys && keys->items.size() > 1) ReadCurve(reader, *keys, curve, values);
    }
}

void ReadRange(KeyContext& key, ParticleRange& range) {
    range.min = key.reader.NextFloat(key.cursor, 0);
    // A single value makes the range a fixed number.
    range.max = key.reader.HasNext(key.cursor) ? key.reader.NextFloat(key.cursor, 0) : range.min;
}

void ReadTexture(KeyContext& key) {
    const char* name = key.reader.NextString(key.cursor);
    if (!name) return;
    // A second texture gives the first one's reference back.
    key.emitter.texture.reset(LoadTexture(name));
}

void ReadCoords(KeyContext& key) {
    // Needs a texture key earlier among the emitter's key lists.
    const Texture& texture = RequireTexture(key.emitter);
    ParticleRect rect;
    rect.u0 = key.reader.NextFloat(key.cursor, 0);
    rect.v0 = key.reader.NextFloat(key.cursor, 0);
    rect.u1 = key.reader.NextFloat(key.cursor, 0);
    rect.v1 = key.reader.NextFloat(key.cursor, 0);
    // The pivot sits at the rect's centre in pixels: u from 0 to 0.5 on a 256-pixel texture gives
    // pivotX 64.
    rect.pivotX = (rect.u1 - rect.u0) * static_cast<float>(texture.width) / 2;
    rect.pivotY = (rect.v1 - rect.v0) * static_cast<float>(texture.height) / 2;
    key.emitter.rects.push_back(rect);
}

void ReadSprites(KeyContext& key) {
    const Texture& texture = RequireTexture(key.emitter);
    const auto width = static_cast<float>(texture.width), height = static_cast<float>(texture.height);
    while (key.reader.Advance(key.cursor)) {
        const char* name = key.reader.CurrentString(key.cursor);
        if (!name) continue;
        const Sprite* sprite = FindSprite(&texture, name);
        if (!sprite) VELK_ERROR("Can't find sptite \"%s\" in texture \"%s\"!", name, texture.name.c_str());
        ParticleRect rect;
        // Sprite pixels become texture fractions: x 32 and width 64 on a 256-pixel texture give u
        // from 0.125 to 0.375, while the sprite's pivot stays in pixels.
        rect.u0 = static_cast<float>(sprite->x) / width;
        rect.v0 = static_cast<float>(sprite->y) / height;
        rect.u1 = rect.u0 + static_cast<float>(sprite->width) / width;
        rect.v1 = rect.v0 + static_cast<float>(sprite->height) / height;
        rect.pivotX = static_cast<float>(sprite->pivotX);
        rect.pivotY = static_cast<float>(sprite->pivotY);
        key.emitter.rects.push_back(rect);
    }
}

void ReadBlending(KeyContext& key) {
    const char* word = key.reader.NextString(key.cursor);
    if (!word) return;
    // An unknown word leaves the blending as it was.
    if (std::strcmp(word, "alpha") == 0) key.emitter.blending = kParticleAlpha;
    if (std::strcmp(word, "add") == 0) key.emitter.blending = kParticleAdd;
    if (std::strcmp(word, "subtr") == 0) key.emitter.blending = kParticleSubtract;
}

void ReadLimit(KeyContext& key) {
    const int limit = key.reader.NextInt(key.cursor);
    if (limit < 0 || limit > kMaxParticleLimit)
        VELK_ERROR("Particle limit %d is out of range (0 to %d)", limit, kMaxParticleLimit);
    // A second limit key replaces the first.
    key.budget.used += limit - key.emitter.limit;
    // Only the change from the emitter's current limit is added, so limits 100 then 50 in one
    // generator leave 50 counted; the sum is checked after each key.
    if (key.budget.used > kMaxParticleFileSlots)
        VELK_ERROR("Particle file %s asks for more than %d particle slots", key.budget.fileName.c_str(),
                   kMaxParticleFileSlots);
    key.emitter.limit = limit;
}

int ShapeMaskChannel(const char* keyName) {
    // The text after the first ten characters names the channel, compared ignoring case; nothing
    // there, or any other word, selects channel 0.
    const char* word = std::strlen(keyName) > kShapeMaskKeyLength ? keyName + kShapeMaskKeyLength : "";
    if (SameWord(word, "green")) return 1;
    if (SameWord(word, "blue")) return 2;
    if (SameWord(word, "alpha")) return 3;
    return 0;
}

// Spawn points from the pixels of an image whose channel byte is above 31, spread over a
// target size centred on the origin.
void ReadShapeMask(KeyContext& key, const char* keyName) {
    const char* name = key.reader.NextString(key.cursor);
    if (!name) return;
    std::string path = NormalizePathLower(name);
    if (GetExtension(path).empty()) path += ".png";
    Surface surface;
    LoadSurfaceFromFile(surface, path);
    const int w = surface.width, h = surface.height;
    // By default one unit per pixel step; a width given alone sets the height to keep proportions:
    // an 11 by 6 image given width 20 gets height 10.
    float targetWidth = static_cast<float>(w - 1), targetHeight = static_cast<float>(h - 1);
    if (w > 1 && key.reader.HasNext(key.cursor)) targetWidth = key.reader.NextFloat(key.cursor, 0);
    if (h > 1) {
        if (key.reader.HasNext(key.cursor))
            targetHeight = key.reader.NextFloat(key.cursor, 0);
        else if (w > 1)
            targetHeight = static_cast<float>(h - 1) * targetWidth / static_cast<float>(w - 1);
    }
    // Each channel is one byte of the pixel value, reached by shifting 8 bits per channel index.
    const int shift = 8 * ShapeMaskChannel(keyName);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            if (static_cast<int>((surface.Row(j)[i] >> shift) & 0xFFu) <= kShapeMaskThreshold) continue;
            // A one-pixel side maps to 0 and reads no size for it; otherwise i = 0 lands on
            // -targetWidth / 2 and i = w - 1 on +targetWidth / 2.
            const float x =
                w == 1 ? 0 : static_cast<float>(i) / static_cast<float>(w - 1) * targetWidth - targetWidth / 2;
            const float y =
                h == 1 ? 0 : static_cast<float>(j) / static_cast<float>(h - 1) * targetHeight - targetHeight / 2;
            key.emitter.shapePoints.push_back({x, y});
        }
}

struct CurveKey {
    const char* name;
    ParticleCurve ParticleEmitter::*curve;
    int values;
};

// values is how many numbers each key of the curve carries; the tables are tried in order and
// their names are distinct.
constexpr CurveKey kCurveKeys[] = {
    {"particle_alpha", &ParticleEmitter::alpha, 1},
    {"particle_color", &ParticleEmitter::color, 3},
    {"particle_scale", &ParticleEmitter::scale, 1},
    {"particle_spin", &ParticleEmitter::spin, 1},
    {"flow", &ParticleEmitter::flow, 1},
    {"burst", &ParticleEmitter::burst, 1},
    {"starting_direction", &ParticleEmitter::direction, 2},
    {"starting_rotation", &ParticleEmitter::rotation, 2},
    {"starting_velocity", &ParticleEmitter::velocity, 2},
};

struct RangeKey {
    const char* name;
    ParticleRange ParticleEmitter::*range;
};

constexpr RangeKey kRangeKeys[] = {
    {"radial_acceleration", &ParticleEmitter::radial},
    {"tangential_acceleration", &ParticleEmitter::tangential},
    {"gravity", &ParticleEmitter::gravity},
};

struct FlagKey {
    const char* name;
    bool ParticleEmitter::*flag;
};

constexpr FlagKey kFlagKeys[] = {
    {"relative_direction", &ParticleEmitter::relativeDirection},
    {"relative_rotation", &ParticleEmitter::relativeRotation},
    {"looped", &ParticleEmitter::looped},
};

struct OtherKey {
    const char* name;
    void (*read)(KeyContext&);
};

constexpr OtherKey kOtherKeys[] = {
    {"generator_angle", [](KeyContext& k) { ParticleEmitter_SetAngle(k.emitter, k.reader.NextFloat(k.cursor, 0)); }},
    {"texture", ReadTexture},
    {"coords", ReadCoords},
    {"sprite", ReadSprites},
    {"blending", ReadBlending},
    {"particle_limit", ReadLimit},
    {"explosion_parts", [](KeyContext& k) { k.emitter.explosionParts = k.reader.NextInt(k.cursor); }},
};

// A misspelt key is skipped like any list, which a developer would otherwise have to guess.
void WarnOfUnknownKey(const std::string& fileName, const char* name) {
    // Static, so each file and key pair warns once for the whole run, and only in dev mode.
    static WarnedOnce warned;
    if (warned.first(fileName + '\n' + name))
        VELK_WARNING("Particle file %s: unknown key \"%s\" is ignored", fileName.c_str(), name);
}

void ReadKey(const Parcon& reader, const ParconList& list, const std::string& fileName, ParticleEmitter& emitter,
             SlotBudget& budget) {
    // The cursor starts on the key name, so every reader takes the words after it.
    KeyContext key{reader, ParconCursor{&list, 0}, emitter, budget};
    const char* name = reader.FirstItemValue(key.cursor);
    if (!name) return;
    for (const CurveKey& k : kCurveKeys)
        if (SameWord(name, k.name)) return ReadCurve(reader, list, emitter.*k.curve, k.values);
    for (const RangeKey& k : kRangeKeys)
        if (SameWord(name, k.name)) return ReadRange(key, emitter.*k.range);
    for (const FlagKey& k : kFlagKeys)
        if (SameWord(name, k.name)) {
            // Any nonzero integer sets the flag.
            emitter.*k.flag = reader.NextInt(key.cursor) != 0;
            return;
        }
    for (const OtherKey& k : kOtherKeys)
        if (SameWord(name, k.name)) return k.read(key);
    // Matched by prefix, so every name beginning with shape_mask lands here whatever channel
    // follows.
    if (strncasecmp(name, "shape_mask", kShapeMaskKeyLength) == 0) return ReadShapeMask(key, name);
    WarnOfUnknownKey(fileName, name);
}

int LatestKeyTime(const ParticleEmitter& emitter, std::initializer_list<ParticleCurve ParticleEmitter::*> curves) {
    int latest = 0;
    for (const auto curve : curves) latest = std::max(latest, ParticleCurve_LastTime(emitter.*curve));
    return latest;
}

// A latest key time of 0 counts as one second, so life and cycle are never zero; 2500 gives 2.5.
float SecondsOrOne(int milliseconds) { return milliseconds == 0 ? 1.0f : static_cast<float>(milliseconds) / 1000.0f; }

void FinishEmitter(ParticleEmitter& emitter) {
    // The texture gives the default rect its pivot.
    const Texture& texture = RequireTexture(emitter);
    constexpr float kOnes[3] = {1, 1, 1};
    // Missing look curves default to one key of 1: full scale, full alpha, white.
    for (ParticleCurve* curve : {&emitter.scale, &emitter.alpha, &emitter.color})
        if (curve->count == 0) ParticleCurve_AddKey(*curve, 0, kOnes);
    using E = ParticleEmitter;
    // Life spans the curves sampled by particle age, the cycle those sampled by cycle position.
    emitter.life = SecondsOrOne(LatestKeyTime(emitter, {&E::alpha, &E::color, &E::scale, &E::spin}));
    emitter.cycle =
        SecondsOrOne(LatestKeyTime(emitter, {&E::flow, &E::burst, &E::direction, &E::rotation, &E::velocity}));
    // Integer half: a limit of 7 gives 3.
    if (emitter.explosionParts == 0) emitter.explosionParts = emitter.limit / 2;
    if (emitter.rects.empty())
        emitter.rects.push_back(
            {0, 0, 1, 1, static_cast<float>(texture.width) / 2, static_cast<float>(texture.height) / 2});
    emitter.loaded = true;
    emitter.emitting = true;
}

// Resets the emitter and reads the key lists at positions 1 onward of the list (from the
// named file); the emitter is left emitting, its slots not yet made.
void ParseEmitter(ParticleEmitter& emitter, const Parcon& reader, const ParconList& list, const std::string& fileName,
                  SlotBudget& budget) {
    // Reset first so a reused emitter keeps no curve keys, rects or shape points from before.
    emitter = ParticleEmitter{};
    ParconCursor cursor{&list, 0};
    while (reader.Advance(cursor))
        if (const ParconList* keyList = reader.CurrentItemText(cursor))
            ReadKey(reader, *keyList, fileName, emitter, budget);
    FinishEmitter(emitter);
}

// A file whose root holds one emitter's key lists.
std::unique_ptr<ParticleEmitter> LoadEmitterFile(const std::string& fileName, SlotBudget& budget) {
    Parcon reader;
    // The root is freed on return; the emitter holds only what the key readers stored.
    const auto root = ReadParconFile(reader, fileName);
    auto emitter = std::make_unique<ParticleEmitter>();
    ParseEmitter(*emitter, reader, *root, fileName, budget);
    return emitter;
}

std::unique_ptr<ParticleEmitter> ReadGenerator(const Parcon& reader, const ParconList& generator, SlotBudget& budget) {
    const ParconCursor start{&generator, 0};
    // A word after generator names a file of key lists; without one the generator list itself
    // holds them, and warnings name the outer file.
    if (reader.HasNext(start)) {
        ParconCursor name = start;
        return LoadEmitterFile(reader.NextString(name), budget);
    }
    auto emitter = std::make_unique<ParticleEmitter>();
    ParseEmitter(*emitter, reader, generator, budget.fileName, budget);
    return emitter;
}

}  // namespace

bool ParseParticleFile(const std::string& fileName, ParticleSystem& system) {
    ParticleSystem_Destroy(system);
    Parcon reader;
    const auto root = ReadParconFile(reader, fileName);
    SlotBudget budget{fileName};
    ParconCursor cursor{root.get(), 0};
    while (reader.Advance(cursor)) {
        const ParconList* list = reader.CurrentItemText(cursor);
        // Root lists whose first word is not generator are passed over without a warning.
        if (list && SameWord(reader.FirstItemValue(ParconCursor{list, 0}), "generator"))
            system.emitters.push_back(ReadGenerator(reader, *list, budget));
    }
    // Only once the whole file is read and within its bound.
    for (const auto& emitter : system.emitters)
        emitter->particles = std::make_unique<Particle[]>(static_cast<std::size_t>(emitter->limit));
    // False when the file held no generator.
    return !system.emitters.empty();
}
