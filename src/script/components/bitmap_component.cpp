/*
 * Draws one named sprite of one texture at its object's transform, optionally through a crop
 * rectangle that a script sets. Setup loads the texture the definition names, fails fatally when
 * none has ever been loaded, and then takes the component's size and centre from the sprite. The
 * sprite's rectangle for uncropped drawing is looked up on demand and cached until the texture or
 * the sprite name changes. The component holds one reference to its texture and gives it up when
 * it loads another or is destroyed.
 */
#include "script/components/bitmap_component.h"

#include "core/frame_timer.h"
#include "core/saturate.h"
#include "core/log.h"
#include "graphics/render.h"
#include "graphics/sprite_batch.h"
#include "graphics/surface.h"
#include "script/lua_base.h"

void DrawComponentSprite(Texture* texture, const SpriteRect& s, const Transform& at, float alpha, const float* rgb) {
    DrawTexturedQuad(at.x, at.y, 0, s.width, s.height, s.u0, s.v0, s.u1, s.v1, texture, at.angle, alpha, at.scale_x,
                     at.scale_y, rgb, s.pivotX, s.pivotY, 0, 0, 0, 0);
}

const MethodEntry<BitmapComponent> BitmapComponent::methods[] = {
    {"change_bitmap", &BitmapComponent::luaChangeBitmap},
    {"set_crop", &BitmapComponent::luaSetCrop},
    {"disable_crop", &BitmapComponent::luaDisableCrop},
    {nullptr, nullptr},
};

namespace {

// Which key the definition on the stack top lacks, or holds as something else.
std::string MissingBitmapKey(lua_State* L) {
    if (!lua_istable(L, -1)) return "the definition is not a table";
    // The pushed field is popped before returning, so the stack is left as it was found.
    lua_getfield(L, -1, "bitmap");
    const int type = lua_type(L, -1);
    lua_pop(L, 1);
    if (type == LUA_TNIL) return "the definition has no 'bitmap' key (the image's file name)";
    // For example, bitmap = 5 reports that its 'bitmap' is a number.
    return std::string("its 'bitmap' is a ") + lua_typename(L, type) + ", not the image's file name";
}

}  // namespace

BitmapComponent::~BitmapComponent() { releaseTexture(); }

void BitmapComponent::registerMethods(lua_State* L) {
    VisualComponent::registerMethods(L);
    LuaBinder<BitmapComponent>::registerMethods(L);
}

void BitmapComponent::setup(lua_State* L) {
    VisualComponent::setup(L);
    // Dithering is on only when the key holds a boolean true; any other type counts as off.
    const bool dither =
        LuaTableIsBoolean(L, kSetupKeys["dither_16_bit"]) && LuaTableGetBool(L, kSetupKeys["dither_16_bit"]);
    // A definition without a bitmap keeps any texture loaded earlier, so the check below fails
    // only when no texture was ever loaded.
    if (const char* name = LuaTableGetString(L, kSetupKeys["bitmap"])) loadTexture(name, dither);
    if (const char* sprite = LuaTableGetString(L, kSetupKeys["sprite"])) {
        spriteName = sprite;
        spriteResolved_ = false;
    }
    if (!texture) VELK_ERROR("BitmapComponent is missing texture definition\n%s", MissingBitmapKey(L).c_str());
    updateSize();
}

void BitmapComponent::loadTexture(const std::string& name, bool dither) {
    // The bitmap's own dithering adds to the scripts'; an alpha-tested one is never compressed.
    TextureLoadOptions options = DefaultTextureLoadOptions();
    options.dither = options.dither || dither;
    if (alphaTestFunction != kCompareAlways) options.forceDxt = false;
    Texture* loaded = LoadTexture(name, options);
    releaseTexture();
    texture = loaded;
    textureName = name;
    // The cached rectangle belonged to the old texture, so the next draw looks it up again.
    spriteResolved_ = false;
}

void BitmapComponent::releaseTexture() {
    if (texture) texture->refCount -= 1;
    texture = nullptr;
}

void BitmapComponent::updateSize() {
    const SpriteRect sprite = GetSprite(texture, spriteName.c_str());
    width = sprite.width;
    height = sprite.height;
    centerX = sprite.pivotX;
    centerY = sprite.pivotY;
}

const SpriteRect& BitmapComponent::drawnSprite() {
    if (!spriteResolved_) {
        sprite_ = SpriteRectOf(texture, spriteName.c_str());
        spriteResolved_ = true;
    }
    return sprite_;
}

void BitmapComponent::changeBitmap(const char* name, const char* sprite) {
    // With no sprite given, the default name "main" is used.
    spriteName = sprite ? sprite : "main";
    spriteResolved_ = false;
    if (name == textureName) return;  // the size stays that of the old sprite
    loadTexture(name, false);
    updateSize();
    GetFrameTimer().Reset();  // the load took time no animation should jump over
}

void BitmapComponent::render() {
    updateAbsoluteValues();
    if (!texture) return;  // attached before its setup
    beginRender();
    const Transform t = effectiveTransform();
    const float alpha = effectiveAlpha();
    if (cropOn) {
        // The four crop numbers are truncated to integers for the next sprite drawn, which is
        // drawn by name rather than through the cached rectangle.
        CropNextSprite(TruncateToInt(crop[0]), TruncateToInt(crop[1]), TruncateToInt(crop[2]), TruncateToInt(crop[3]));
        DrawSprite(texture, spriteName.c_str(), t.x, t.y, 0, t.angle, alpha, t.scale_x, t.scale_y, color, 0, 0, 0, 0);
    } else {
        DrawComponentSprite(texture, drawnSprite(), t, alpha, color);
    }
    endRender();
}

int BitmapComponent::luaChangeBitmap(lua_State* L) {
    const char* name = LuaArgString(L);
    const int spriteType = lua_type(L, 3);
    // Only a string or number third argument names a sprite, and a number is taken as its text, so
    // 2 names sprite "2"; anything else means "main".
    changeBitmap(name, spriteType == LUA_TSTRING || spriteType == LUA_TNUMBER ? lua_tostring(L, 3) : nullptr);
    return 0;
}

int BitmapComponent::luaSetCrop(lua_State* L) {
    // Arguments 2 to 5 fill crop[0] to crop[3].
    for (int i = 0; i < 4; ++i) crop[i] = LuaArgNumber(L, i + 2);
    cropOn = true;
    return 0;
}

int BitmapComponent::luaDisableCrop(lua_State*) {
    cropOn = false;
    return 0;
}
