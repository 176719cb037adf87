/*
 * Keeps every texture in a registry that owns them in creation order and maps file names to image
 * textures, so repeated loads of one file share a texture through a reference count. LoadTexture
 * resolves a name to a stored file, decodes it (with an optional _alpha.png alpha file), uploads
 * it through the render back end, padded to powers of two when asked, and reads a sprite sheet
 * beside it or makes one sprite spanning the image. CreateBlankTexture makes unnamed device
 * textures, optionally render targets. GetSprite and SpriteRectOf turn a named sprite into texture
 * coordinates, GetSprite consuming a crop set by CropNextSprite. The release functions flush
 * pending batches before destroying textures, while ReleaseDeviceTextures and ReloadDeviceTextures
 * drop and rebuild device objects but keep the Texture records, with counts and bytes tracked in
 * the renderer statistics.
 */
#include "graphics/texture.h"

#include <algorithm>
#include <cinttypes>
#include <iterator>

#include "core/config.h"
#include "core/log.h"
#include "core/string_utils.h"
#include "graphics/image_files.h"
#include "graphics/image_loader.h"
#include "graphics/render.h"
#include "graphics/render_backend.h"
#include "graphics/render_target.h"
#include "graphics/sprite_batch.h"
#include "graphics/sprite_sheet.h"
#include "graphics/surface.h"
#include "platform/linux/message_box.h"
#include "storage/storage_path.h"

namespace {

// The order is both the format index ImageFormatFromExtension returns (png is 1) and the order
// FindTextureFile tries; reordering changes both.
constexpr const char* kExtensionsInOrder[] = {"dds", "png", "jpg", "tga", "bmp"};

// textures owns every texture through TexturePtr, whose deleter releases device objects; byName
// holds non-owning pointers to named textures only, so an entry has to go before its owner does.
struct Registry {
    std::vector<TexturePtr> textures;                  // creation order
    std::unordered_map<std::string, Texture*> byName;  // image textures
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// One pending crop for the next GetSprite call, which clears it.
struct PendingCrop {
    int x = 0, y = 0, width = 0, height = 0;
    bool pending = false;
} g_crop;

// Replaces the whole sprite list by one sprite named main spanning the image; the cleared index
// makes FindSprite rebuild it.
void SetMainSprite(Texture* texture, int pivotX, int pivotY) {
    texture->sprites.clear();
    texture->spriteIndex.clear();
    texture->sprites.push_back({"main", 0, 0, texture->imageWidth, texture->imageHeight, pivotX, pivotY});
}

void RebuildSpriteIndex(const Texture* texture) {
    texture->spriteIndex.clear();
    // SIZE_MAX is never below the sprite count, so the cached hit in FindSprite misses until a
    // lookup succeeds.
    texture->lastSprite = SIZE_MAX;
    // A repeated name keeps its first entry, as a front-to-back search would.
    for (std::size_t i = 0; i < texture->sprites.size(); ++i) texture->spriteIndex.try_emplace(texture->sprites[i].name, i);
}

// One level, 16-bit textures 2 bytes a pixel, else 4 with alpha and 3 without; Direct3D
// counts compressed sizes when asked to.
int CountMemory(const Texture* t) {
    if (t->loadOptions.forceDxt && Backend().Facts().compressesTextures) {
        // Sizes are rounded up to 4x4 blocks, one byte a pixel with alpha and half that without:
        // 30x17 becomes 32x20, 640 or 320 bytes.
        const int64_t w = (t->width + 3) / 4 * 4, h = (t->height + 3) / 4 * 4;
        return static_cast<int>(t->hasAlpha ? w * h : w * h / 2);
    }
    // Counts the device size, padding included: a 100x50 texture with alpha and no 16-bit mode is
    // 20000 bytes.
    const int64_t bytes = g_renderer.tex16bit ? 2 : (t->hasAlpha ? 4 : 3);
    return static_cast<int>(int64_t{t->width} * t->height * bytes);
}

// Balanced by ReleaseDeviceObjects, which subtracts the stored memoryBytes only while the texture
// has a device handle.
void CountAllocated(Texture* t) {
    t->memoryBytes = CountMemory(t);
    g_renderer.statistics.texturesAllocated += 1;
    g_renderer.statistics.textureBytes += t->memoryBytes;
}

void ForgetBoundTexture() {
    Backend().BindNoTexture(kAddressClamp, false);
    g_renderer.currentTexture = nullptr;
}

// Unbinds the texture first so the device never samples a released one.
void ReleaseDeviceObjects(Texture* t) {
    if (g_renderer.currentTexture == t) ForgetBoundTexture();
    if (DeviceHandle(t)) {
        g_renderer.statistics.texturesAllocated -= 1;
        g_renderer.statistics.textureBytes -= t->memoryBytes;
    }
    t->device.reset();
    t->memoryBytes = 0;
}

void LoadAlphaFile(Surface& image, const std::string& fileName) {
    // For foo.png the alpha file is foo_alpha.png.
    const std::string alphaName = RemoveExtension(fileName) + "_alpha.png";
    if (StoredFileExists(alphaName)) {
        Surface alpha;
        LoadSurfaceFromFile(alpha, alphaName);
        if (alpha.width != image.width || alpha.height != image.height)
            VELK_ERROR("Sizes of bitmap <%s> and its alpha file <%s> must be the same.", fileName.c_str(),
                       alphaName.c_str());
        CopyAlphaFrom(image, alpha);
    }
    // Without an alpha file the alpha bytes already say opaque (or carry a grey image's grey).
    image.hasAlpha = true;
}

// The texture takes the size the device gave its device texture.
bool TakeDevice(Texture* t, std::unique_ptr<DeviceTexture> device) {
    // On a null device width and height keep the requested size, which the refusal warning
    // reports.
    if (!device) return false;
    t->width = device->Width();
    t->height = device->Height();
    t->device = std::move(device);
    return true;
}

// Pads to powers of two when asked; the texture's size becomes what was requested, then
// what the device reports. False when the device does not take it.
bool CreateDeviceTexture(Texture* t, const Surface& image) {
    t->width = image.width;
    t->height = image.height;
    // NextPowerOfTwo adjusts the size in place; the limit is then checked against the padded size,
    // and a limit of 0 or less means no limit.
    const bool pad = g_renderer.texForcePowerOf2 && NextPowerOfTwo(t->width, t->height);
    RenderBackend& backend = Backend();
    const int limit = backend.MaxTextureSide();
    if (limit > 0 && (t->width > limit || t->height > limit)) return false;
    const bool dither = t->loadOptions.dither;
    if (pad) {
        const auto padded = NewPaddedCopy(image, t->width, t->height);
        // The padded copy lives only until the device texture has been created from it.
        ExtendEdges(image.width, padded->pixels, t->width, image.height, t->height);
        return TakeDevice(t, backend.CreateTexture(*padded, dither));
    }
    return TakeDevice(t, backend.CreateTexture(image, dither));
}

void LoadTextureImage(Texture* t, const std::string& fileName) {
    t->formatIndex = ImageFormatFromExtension(GetExtension(fileName));
    if (t->formatIndex == kFormatNone) VELK_ERROR("Unknown texture format in <%s>", fileName.c_str());
    Surface image;
    LoadSurfaceFromFile(image, fileName);
    // The alpha file is consulted only when the decoded image has no alpha of its own.
    if (!image.hasAlpha) LoadAlphaFile(image, fileName);
    t->hasAlpha = image.hasAlpha;
    t->imageWidth = image.width;
    t->imageHeight = image.height;
    t->isRenderTarget = false;
    // Set even when the device refuses, so ReloadDeviceTextures tries the file again.
    t->name = fileName;
    if (!CreateDeviceTexture(t, image)) {
        const int limit = Backend().MaxTextureSide();
        VELK_WARNING("Texture <%s>: the device refused %dx%d pixels (%dx%d on the device, at most %dx%d); it draws "
                     "nothing",
                     fileName.c_str(), image.width, image.height, t->width, t->height, limit, limit);
        // A refused texture keeps no device and adds nothing to the statistics.
        return;
    }
    CountAllocated(t);
}

// The stored file a texture name stands for (a name without extension tries the image
// extensions in order); empty when storage has none.
std::string FindTextureFile(const std::string& name) {
    // A name with an extension is checked as it stands; ui/button tries ui/button.dds, then .png,
    // .jpg, .tga and .bmp.
    if (!GetExtension(name).empty()) return StoredFileExists(name) ? name : std::string();
    for (const char* extension : kExtensionsInOrder) {
        const std::string candidate = name + "." + extension;
        if (StoredFileExists(candidate)) return candidate;
    }
    return {};
}

std::string ResolveTextureName(const std::string& name) {
    // A name with an extension is returned without asking storage.
    if (!GetExtension(name).empty()) return name;
    std::string found = FindTextureFile(name);
    if (found.empty()) VELK_ERROR("Can't find texture '%s'", name.c_str());
    return found;
}

// The device objects of a blank texture from its recorded flags and size.
bool CreateBlankDeviceObjects(Texture* t, int width, int height) {
    if (!TakeDevice(t, Backend().CreateBlankTexture(*t, width, height))) return false;
    // Shared by all blank textures and reloads, so every successful creation gets a new number,
    // the first being 1.
    static uint32_t generations = 0;
    t->deviceGeneration = ++generations;
    // Counted at once, so releasing after a failed render target balances the statistics.
    CountAllocated(t);
    // False when the render target cannot be attached.
    return !t->isRenderTarget || t->device->AttachRenderTarget(t->hasDepth);
}

Texture* Register(TexturePtr texture) {
    Registry& registry = TheRegistry();
    Texture* t = texture.get();
    // A named texture replaces any earlier entry of that name; LoadTexture only gets here when
    // none was found.
    if (!t->name.empty()) registry.byName[t->name] = t;
    registry.textures.push_back(std::move(texture));
    return t;
}

void Forget(Texture* t) {
    Registry& registry = TheRegistry();
    const auto named = registry.byName.find(t->name);
    // Only an entry pointing at this texture is erased, so a newer texture of the same name stays
    // findable.
    if (named != registry.byName.end() && named->second == t) registry.byName.erase(named);
}

const Sprite& SpriteOrFail(const Texture* texture, const char* spriteName) {
    // A null name is looked up as the empty name.
    const Sprite* sprite = FindSprite(texture, spriteName ? spriteName : "");
    if (!sprite) VELK_ERROR("Missing sprite <%s> in texture <%s>", spriteName ? spriteName : "", texture->name.c_str());
    return *sprite;
}

// Texture coordinates of a rectangle on the device texture, size and pivot in drawing units.
SpriteRect RectOnTexture(const Texture* texture, const Sprite& sprite, float x, float y, float w, float h) {
    const float tw = static_cast<float>(texture->width), th = static_cast<float>(texture->height);
    const float scale = texture->scale;
    // Coordinates divide by the device size, so padding shrinks them, while size and pivot divide
    // by scale: 64 pixels wide on a 256-wide texture at scale 2 spans 0.25 of it and draws 32
    // wide.
    return {x / tw, y / th, (x + w) / tw, (y + h) / th, w / scale, h / scale,
            static_cast<float>(sprite.pivotX) / scale, static_cast<float>(sprite.pivotY) / scale};
}

}  // namespace

bool HasRenderTarget(const Texture* texture) {
    return texture && texture->device && texture->device->HasRenderTarget();
}

void TextureDeleter::operator()(Texture* texture) const {
    // Device objects go first, unbinding the texture if it is bound.
    ReleaseDeviceObjects(texture);
    delete texture;
}

int ImageFormatFromExtension(const std::string& extension) {
    // Case-insensitive: PNG gives 1, an unlisted extension kFormatNone.
    const std::string lower = ToLower(extension);
    const auto found = std::find(std::begin(kExtensionsInOrder), std::end(kExtensionsInOrder), lower);
    return found == std::end(kExtensionsInOrder) ? kFormatNone : static_cast<int>(found - std::begin(kExtensionsInOrder));
}

// Unlike ResolveTextureName this reports absence instead of raising an error.
bool TextureExists(const std::string& name) { return !FindTextureFile(NormalizePath(name)).empty(); }

TextureLoadOptions DefaultTextureLoadOptions() { return {Dithering16Bit(), g_renderer.texForceDxt}; }

Texture* LoadTexture(const std::string& name, const TextureLoadOptions& options) {
    const std::string resolved = ResolveTextureName(NormalizePath(name));
    Registry& registry = TheRegistry();
    // A hit takes another reference and ignores options, so the first load's options stay.
    if (const auto found = registry.byName.find(resolved); found != registry.byName.end()) {
        found->second->refCount += 1;
        return found->second;
    }
    TexturePtr texture(new Texture());
    texture->loadOptions = options;
    LoadTextureImage(texture.get(), resolved);
    // foo.png looks for the sheet foo.txt; without one the single sprite is pivoted at the image's
    // centre.
    const std::string sheet = RemoveExtension(resolved) + ".txt";
    if (StoredFileExists(sheet))
        LoadSpriteSheet(texture.get(), sheet);
    else
        SetMainSprite(texture.get(), texture->imageWidth / 2, texture->imageHeight / 2);
    // The caller's reference; ReleaseUnusedTextures frees textures whose count is 0.
    texture->refCount += 1;
    return Register(std::move(texture));
}

Texture* CreateBlankTexture(int width, int height, int pivotX, int pivotY, bool alpha, bool depth, bool renderTarget,
                            bool dynamic, bool fullColour) {
    TexturePtr t(new Texture());
    t->imageWidth = width;
    t->imageHeight = height;
    t->hasAlpha = alpha;
    t->hasDepth = depth;
    t->isRenderTarget = renderTarget;
    t->dynamic = dynamic;
    t->fullColour = fullColour;
    t->formatIndex = kFormatNone;
    t->loadOptions = DefaultTextureLoadOptions();
    // On failure the TexturePtr deleter releases whatever device objects were made, so the
    // statistics stay balanced; the texture is never registered.
    if (width < 1 || height < 1 || !CreateBlankDeviceObjects(t.get(), width, height)) return nullptr;
    LogPrintf("Created blank texture at [%" PRIXPTR "], %dx%d pixels %s", DeviceHandle(t.get()),
              t->width, t->height, alpha ? "+alpha" : "");
    SetMainSprite(t.get(), pivotX, pivotY);
    t->refCount = 1;
    // Blank textures have no name, so they go only into the creation-order list.
    return Register(std::move(t));
}

const Sprite* FindSprite(const Texture* texture, std::string_view name) {
    // Whatever changes the list clears the index; a repeated name makes it shorter than the list.
    if (texture->spriteIndex.empty() && !texture->sprites.empty()) RebuildSpriteIndex(texture);
    // The last found sprite is tried before the map, so repeated lookups of one name skip hashing.
    const std::size_t last = texture->lastSprite;
    if (last < texture->sprites.size() && texture->sprites[last].name == name) return &texture->sprites[last];
    const auto found = texture->spriteIndex.find(name);
    if (found == texture->spriteIndex.end()) return nullptr;
    texture->lastSprite = found->second;
    return &texture->sprites[found->second];
}

void CropNextSprite(int x, int y, int width, int height) {
    // A crop never starts before the sprite: that would show its neighbours on the sheet.
    g_crop = {std::max(x, 0), std::max(y, 0), width, height, true};
}

SpriteRect GetSprite(Texture* texture, const char* spriteName) {
    const Sprite& sprite = SpriteOrFail(texture, spriteName);
    float x = static_cast<float>(sprite.x), y = static_cast<float>(sprite.y);
    float w = static_cast<float>(sprite.width), h = static_cast<float>(sprite.height);
    // The crop is in drawing units, scaled to pixels, and its offset is clamped to the sprite.
    // Sprite 100x50 at scale 1 with crop 10, 5, 0, -5: x and y move by 10 and 5, width 0 reaches
    // 90, height -5 gives 50 - 5 - 5 = 40.
    if (g_crop.pending) {
        const float s = texture->scale;
        const float left = static_cast<float>(g_crop.x) * s, top = static_cast<float>(g_crop.y) * s;
        const float right = static_cast<float>(g_crop.width) * s, bottom = static_cast<float>(g_crop.height) * s;
        x += std::min(left, w);
        y += std::min(top, h);
        // 0 reaches the sprite's far edge, a negative value stops that far before it; a crop
        // beyond the sprite leaves nothing rather than a negative size.
        const float cropW = right > 0 ? right : right + w - left;
        const float cropH = bottom > 0 ? bottom : bottom + h - top;
        w = std::max(0.0f, std::min(std::max(cropW, 0.0f), w - left));
        h = std::max(0.0f, std::min(std::max(cropH, 0.0f), h - top));
        // Cleared after one use.
        g_crop.pending = false;
    }
    return RectOnTexture(texture, sprite, x, y, w, h);
}

// Neither applies nor clears a pending crop.
SpriteRect SpriteRectOf(const Texture* texture, const char* spriteName) {
    const Sprite& sprite = SpriteOrFail(texture, spriteName);
    return RectOnTexture(texture, sprite, static_cast<float>(sprite.x), static_cast<float>(sprite.y),
                         static_cast<float>(sprite.width), static_cast<float>(sprite.height));
}

void LoadSpriteSheet(Texture* texture, const std::string& fileName) {
    const auto file = LoadStoredFile(fileName);
    if (!file) VELK_ERROR("Storage: LoadFile - file not found: %s", fileName.c_str());
    ParseSpriteSheet(texture, std::string_view(reinterpret_cast<const char*>(file->data()), file->size()));
    WarnOfSpritesOutsideImage(*texture, fileName);
}

void ReleaseUnusedTextures() {
    // Pending quads may still name a texture about to go.
    FlushBatch(kAllBatchSlots);
    Registry& registry = TheRegistry();
    // The active render target is kept even at count 0; erasing the others runs the deleter, which
    // releases their device objects.
    const Texture* target = ActiveRenderTarget();
    std::erase_if(registry.textures, [target](const TexturePtr& t) {
        if (t->refCount > 0 || t.get() == target) return false;
        Forget(t.get());
        return true;
    });
}

void ReleaseAllTextures() {
    FlushBatch(kAllBatchSlots);
    bool unreleased = false;
    Registry& registry = TheRegistry();
    // Still-referenced textures are only logged; all are destroyed below regardless.
    for (const auto& t : registry.textures) {
        if (t->refCount > 0) {
            LogPrintf("Texture is not released: %s [ref: %d]", t->name.c_str(), t->refCount);
            unreleased = true;
        }
    }
    registry.textures.clear();
    registry.byName.clear();
    if (g_config.dev_mode && unreleased)
        ShowMessageBox("Some textures were not released properly, see log for details.", "Unreleased textures",
                       MessageBoxKind::Information);
}

void ReleaseDeviceTextures() {
    // Records, names and sizes stay registered so ReloadDeviceTextures can rebuild them.
    ForgetBoundTexture();
    for (const auto& t : TheRegistry().textures) ReleaseDeviceObjects(t.get());
}

void ReloadDeviceTextures() {
    for (const auto& t : TheRegistry().textures) {
        ReleaseDeviceObjects(t.get());
        // Unnamed textures are blank ones, rebuilt at their stored device size; named ones decode
        // their file again.
        if (t->name.empty()) {
            // Releasing after a failure undoes the count CreateBlankDeviceObjects already added.
            if (!CreateBlankDeviceObjects(t.get(), t->width, t->height)) ReleaseDeviceObjects(t.get());
        } else {
            LoadTextureImage(t.get(), t->name);
        }
    }
}

void UpdateTexture(int x, int y, Texture* texture, int width, int height, const void* pixels, int kind) {
    // The back end refuses (with a warning) rectangles that do not fit the texture.
    if (texture && texture->device) texture->device->Update(x, y, width, height, pixels, kind);
}

// Creation order; the registry owns every entry.
const std::vector<TexturePtr>& AllTextures() { return TheRegistry().textures; }
