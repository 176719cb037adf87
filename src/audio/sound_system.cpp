/*
 * Owns the OpenAL device and context, a registry of sound files found on disk, a bank of
 * sound-effect channels and two music channels that cross-fade. The sound thread calls one public
 * method per command and update once per tick. init must succeed first, since most methods return
 * at once while initialised_ is false. loadSounds walks a search pattern and registers each .ogg
 * or .wav under its name without extension, marking large files for streaming. playMusic flips
 * currentMusicChannel_ between the two music channels, and update publishes the current music's
 * name through g_musicStoppedNotice when it stops, once per playMusic.
 */
#include "audio/sound_system.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>
#include <cstring>

#include "audio/music_stopped_notice.h"
#include "core/log.h"
#include "storage/storage.h"
#include "storage/storage_path.h"

namespace {

bool IsSoundExtension(const char* extension) {
    // The comparison is case-sensitive, so "OGG" or "Wav" is not recognised.
    return std::strcmp(extension, "ogg") == 0 || std::strcmp(extension, "wav") == 0;
}

// The request's text before its first '*' begins the channel's name; "" begins every name.
bool NameBeginsWith(const std::string& name, const std::string& request) {
    // A prefix test: for "door*" the length is 4, so "door_open" matches and "do" does not; "door"
    // with no star also matches "doorbell", and "" matches every name.
    const std::size_t star = request.find('*');
    const std::size_t length = star == std::string::npos ? request.size() : star;
    return name.size() >= length && name.compare(0, length, request, 0, length) == 0;
}

// NaN and the infinities are silence: OpenAL refuses such a gain (the source would keep
// the one it had) and the volume getters would show them.
float FiniteVolume(float volume) { return std::isfinite(volume) ? volume : 0; }

// Music is always the ".ogg" file of its name, read in place from a data folder.
std::string MissingMusicReason(const std::string& name, const std::string& path) {
    // The empty name is checked first, because its path would be just ".ogg".
    if (name.empty()) return "no music name was given";
    if (FileExists(path)) return path + " is packed: music plays from a data folder only";
    return path + " is not there";
}

}  // namespace

SoundSystem::~SoundSystem() {
    // Nothing was opened if init never succeeded; otherwise samples are unloaded while the context
    // is still current.
    if (!initialised_) return;
    ReleaseSounds("*");
    shutdownOpenAL();
}

bool SoundSystem::init() {
    // Repeated calls do nothing more.
    if (initialised_) return true;
    if (!initOpenAL()) return false;
    // Channels are set up only after the context has been made current.
    for (SoundChannel& channel : soundChannels_) channel.init();
    for (SoundChannel& channel : musicChannels_) channel.init();
    initialised_ = true;
    return true;
}

bool SoundSystem::initOpenAL() {
    device_ = alcOpenDevice(nullptr);
    if (!device_) {
        LogPrintf("Failed to alcOpenDevice\n");
        return false;
    }
    context_ = alcCreateContext(device_, nullptr);
    if (!context_) VELK_ERROR("Failed to alcCreateContext\n");
    // Clears any earlier ALC error, so the check below sees only alcMakeContextCurrent's.
    alcGetError(device_);
    alcMakeContextCurrent(context_);
    if (alcGetError(device_) != ALC_NO_ERROR) VELK_ERROR("Failed to alcMakeContextCurrent\n");
    // The "at" vector (0,1,0) and then the "up" vector (0,0,1): the listener faces +Y with +Z up.
    const ALfloat orientation[] = {0, 1, 0, 0, 0, 1};
    alListener3f(AL_POSITION, 0, 0, 0);
    alListenerfv(AL_ORIENTATION, orientation);
    alListener3f(AL_VELOCITY, 0, 0, 0);
    return alcGetError(device_) == ALC_NO_ERROR;
}

void SoundSystem::shutdownOpenAL() {
    // Channels are released and the registry emptied before the context they used is destroyed.
    for (SoundChannel& channel : soundChannels_) channel.release();
    for (SoundChannel& channel : musicChannels_) channel.release();
    registry_.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(device_);
    context_ = nullptr;
    device_ = nullptr;
    initialised_ = false;
}

void SoundSystem::update(float dt) {
    // A negative step skips the whole tick.
    if (!initialised_ || dt < 0) return;
    for (SoundChannel& channel : soundChannels_) channel.update(dt);
    SoundChannel& current = musicChannels_[currentMusicChannel_];
    MusicStoppedNotice& notice = g_musicStoppedNotice;
    // If playMusic("b") armed the notice, "b" is now current; when it ends, update returns false,
    // the name "b" is published and the notice disarms, so it fires once.
    const bool alive = current.update(dt);
    if (notice.armed && !alive) {
        notice.armed = false;
        notice.name = notice.pending;
        notice.stopped.store(true);
    }
    // The other channel keeps ticking so that its fade-out finishes.
    musicChannels_[1 - currentMusicChannel_].update(dt);
}

void SoundSystem::loadSounds(const std::string& pattern) {
    if (!initialised_) return;
    FileInfoMap found;
    SearchFiles(pattern, found, true, true);
    const std::string directory = GetDirectory(pattern);
    for (const auto& [name, info] : found) {
        // Skips hidden entries and "." or "..", which would otherwise recurse without end.
        if (name.empty() || name[0] == '.') continue;
        if (info.size == -1) {
            loadSounds(directory + "/" + name + "/*");
            continue;
        }
        const char* extension = FindExtension(name.c_str());
        if (extension && IsSoundExtension(extension)) registerFile(directory, name, info.size);
    }
}

void SoundSystem::registerFile(const std::string& directory, const std::string& name, int32_t size) {
    // The id drops the extension, so "hit.ogg" and "hit.wav" collide and the second one found is
    // logged and skipped.
    const std::string id = RemoveExtension(name);
    if (registry_.HasSound(id)) {
        LogPrintf("Trying to add sound with already existing id '%s'", id.c_str());
        return;
    }
    const std::string path = directory + "/" + name;
    // Sounds are read in place from a folder; a packed copy alone could not be played.
    if (!FileExistsDirectly(path)) {
        LogPrintf("Sound '%s' is not in a data folder: skipped", path.c_str());
        return;
    }
    auto entry = std::make_unique<SoundEntry>();
    // Files at or above their format's size limit are streamed instead of loaded whole; any name
    // not ending in ".ogg" uses the wave limit.
    entry->stream = name.ends_with(".ogg") ? size >= kOggStreamSize : size >= kWaveStreamSize;
    entry->path = path;
    entry->id = id;
    registry_.add(std::move(entry));
}

bool SoundSystem::isHeldByChannel(const SoundEntry& entry) const {
    // Matched by address, so only this very entry counts, not another with the same path.
    for (const SoundChannel& channel : soundChannels_)
        if (channel.sample() == &entry) return true;
    return false;
}

void SoundSystem::ReleaseSounds(const std::string& pattern) {
    for (const auto& [id, entry] : registry_.entries()) {
        // Entries that do not match, are held by a sound channel or are streamed stay as they are.
        if (!WildcardMatch(pattern, id) || isHeldByChannel(*entry) || entry->stream) continue;
        entry->unload();
    }
}

void SoundSystem::PlaySound(const std::string& id, bool loop, float volume) {
    if (!initialised_) return;
    SoundEntry* entry = registry_.FindSound(id);
    if (!entry) {
        VELK_WARNING("sound <%s> not found", id.c_str());
        return;
    }
    // The first idle channel in order is taken; when all are busy, the request is dropped without
    // a message.
    SoundChannel* free = nullptr;
    for (SoundChannel& channel : soundChannels_) {
        if (!channel.isPlayingOrPaused()) {
            free = &channel;
            break;
        }
    }
    if (!free) return;
    if (entry->stream) {
        free->attachStream(id, entry->path);
    } else {
        free->attachSample(*entry);
    }
    const float finite = FiniteVolume(volume);
    // NaN and the infinities become 0 first, and then any negative volume means full volume: -1
    // gives 1.
    free->setVolume(finite < 0 ? 1 : finite);
    free->setLoop(loop);
    free->play();
}

bool SoundSystem::matches(const SoundChannel& channel, const std::string& request) const {
    // Only channels in AL_PLAYING match, so paused sounds are neither stopped nor reported as
    // playing.
    return channel.hasAttachment() && channel.sourceState() == AL_PLAYING && NameBeginsWith(channel.getName(), request);
}

void SoundSystem::StopSound(const std::string& request) {
    for (SoundChannel& channel : soundChannels_)
        if (matches(channel, request)) channel.stop();
}

bool SoundSystem::IsSoundPlaying(const std::string& request) const {
    for (const SoundChannel& channel : soundChannels_)
        if (matches(channel, request)) return true;
    return false;
}

void SoundSystem::SetSoundsPaused(bool paused) {
    // The same flag goes to every channel, music included.
    for (SoundChannel& channel : soundChannels_) paused ? channel.pause() : channel.resume();
    for (SoundChannel& channel : musicChannels_) paused ? channel.pause() : channel.resume();
}

void SoundSystem::playMusic(const std::string& name, bool loop, float volume) {
    if (!initialised_) return;
    // The extension is replaced, not added: "theme.wav" and "theme" both give "theme.ogg".
    const std::string path = RemoveExtension(name) + ".ogg";
    if (name.empty() || !FileExistsDirectly(path)) {
        VELK_WARNING("playMusic(\"%s\") failed\n%s", name.c_str(), MissingMusicReason(name, path).c_str());
        return;
    }
    SoundChannel& current = musicChannels_[currentMusicChannel_];
    // The same music is not restarted; it fades back in and takes the new volume and loop. The
    // name is compared as given, so "theme" and "theme.ogg" count as different.
    if (current.getName() == name) {
        current.fadeBackIn(musicFadeTime);
        current.setVolume(FiniteVolume(volume));
        current.setLoop(loop);
        return;
    }
    // Kept from here: a stop at once leaves the channel without a name before its tick.
    g_musicStoppedNotice.armed = true;
    g_musicStoppedNotice.pending = name;
    current.fadeOut(musicFadeTime);
    SoundChannel& next = musicChannels_[1 - currentMusicChannel_];
    next.attachStream(name, path);
    // Silent from the start: the fade sets the level before the first tick does.
    next.fadeIn(musicFadeTime);
    next.setVolume(FiniteVolume(volume));
    next.setLoop(loop);
    next.play();
    // The swap comes last, after the new channel has started.
    currentMusicChannel_ = 1 - currentMusicChannel_;
}

void SoundSystem::stopMusic(float seconds) {
    // Both channels fade over the given time; the notice is left as it is.
    for (SoundChannel& channel : musicChannels_) channel.fadeOut(seconds);
}

void SoundSystem::setSoundVolume(float given) {
    const float volume = FiniteVolume(given);
    // Stored even before init, so the volume getters report it; re-applying each channel's own
    // volume lets the new master take effect.
    soundVolume.store(volume);
    if (!initialised_) return;
    for (SoundChannel& channel : soundChannels_) {
        channel.master = volume;
        channel.setVolume(channel.volume);
    }
}

void SoundSystem::SetMusicVolume(float given) {
    const float volume = FiniteVolume(given);
    musicVolume.store(volume);
    for (SoundChannel& channel : musicChannels_) {
        channel.master = volume;
        channel.setVolume(channel.volume);
    }
}
