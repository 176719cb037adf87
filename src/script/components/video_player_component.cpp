/*
 * Plays a video clip into a texture and draws that texture's sprite "main" at the component's
 * transform. Setup reads looping, packed alpha and an explicit size, then opens the named clip.
 * Opening takes the clip's texture and replaces width, height and centre with those of its main
 * sprite. Each update advances the clip by the frame time, and the destructor closes it.
 */
#include "script/components/video_player_component.h"

#include "core/log.h"
#include "graphics/sprite_batch.h"
#include "graphics/texture.h"
#include "script/lua_base.h"

const MethodEntry<VideoPlayerComponent> VideoPlayerComponent::methods[] = {
    {"change_video", &VideoPlayerComponent::luaChangeVideo},
    {"is_playing", &VideoPlayerComponent::luaIsPlaying},
    {nullptr, nullptr},
};

VideoPlayerComponent::~VideoPlayerComponent() {
    if (video_) CloseVideoClip(*video_);
}

void VideoPlayerComponent::registerMethods(lua_State* L) {
    VisualComponent::registerMethods(L);
    LuaBinder<VideoPlayerComponent>::registerMethods(L);
}

void VideoPlayerComponent::setup(lua_State* L) {
    VisualComponent::setup(L);
    // loop and alpha_channel are read before openVideo copies them into the handle; later changes
    // to these fields take effect only at the next openVideo.
    if (LuaTableIsBoolean(L, kSetupKeys["loop"])) loop = LuaTableGetBool(L, kSetupKeys["loop"]);
    if (LuaTableIsBoolean(L, kSetupKeys["alpha_channel"]))
        alphaChannel = LuaTableGetBool(L, kSetupKeys["alpha_channel"]);
    // Whenever a video opens, updateSize overwrites the width and height set here.
    if (LuaTableIsNumber(L, kSetupKeys["width"])) width = static_cast<float>(LuaTableGetNumber(L, kSetupKeys["width"]));
    if (LuaTableIsNumber(L, kSetupKeys["height"]))
        height = static_cast<float>(LuaTableGetNumber(L, kSetupKeys["height"]));
    if (const char* name = LuaTableGetString(L, kSetupKeys["video"])) openVideo(name);
    if (!texture) VELK_ERROR("VideoPlayerComponent is missing video definition\n");
}

void VideoPlayerComponent::openVideo(const std::string& name) {
    // A handle is created on first use and reused for every later clip.
    if (!video_) video_ = std::make_unique<VideoHandle>();
    video_->loop = loop;
    video_->alphaPacked = alphaChannel;
    OpenVideoClip(*video_, name + ".ogv");
    // Advancing by zero time before the texture is read gives the first frame to draw.
    UpdateVideoClip(*video_, 0);
    texture = video_->texture;
    updateSize();
}

void VideoPlayerComponent::updateSize() {
    if (!texture) return;
    const SpriteRect sprite = SpriteRectOf(texture, "main");
    width = sprite.width;
    height = sprite.height;
    centerX = sprite.pivotX;
    centerY = sprite.pivotY;
}

bool VideoPlayerComponent::isPlaying() const {
    // Without a handle, the component counts as playing.
    return !video_ || !IsVideoFinished(*video_);
}

void VideoPlayerComponent::update(float dt) {
    if (video_) UpdateVideoClip(*video_, dt);
}

void VideoPlayerComponent::render() {
    // Nothing is drawn until a video has supplied a texture.
    if (!texture) return;
    updateAbsoluteValues();
    beginRender();
    const Transform t = effectiveTransform();
    DrawSprite(texture, "main", t.x, t.y, 0, t.angle, effectiveAlpha(), t.scale_x, t.scale_y, color, 0, 0, 0, 0);
    endRender();
}

int VideoPlayerComponent::luaChangeVideo(lua_State* L) {
    openVideo(LuaArgString(L));
    return 0;
}

int VideoPlayerComponent::luaIsPlaying(lua_State* L) {
    lua_pushboolean(L, isPlaying());
    return 1;
}
