/*
 * Turns each main-thread sound request into a SoundCommand, stamps it with the current script
 * position and appends it to one mutex-guarded first-in, first-out queue, then wakes the sound
 * thread through SoundCondition. The Queue helpers fill only type, name, flag and value, and
 * PushSoundCommand does the rest. While AudioDisabled is set, requests are dropped before anything
 * is copied.
 */
#include "audio/sound_commands.h"

#include "core/log_context.h"

std::atomic<bool> AudioDisabled{false};
std::condition_variable SoundCondition;

void SoundCommandQueue::push(const SoundCommand& command) {
    const std::lock_guard lock(mutex_);
    commands_.push_back(command);
}

bool SoundCommandQueue::pop(SoundCommand& command) {
    const std::lock_guard lock(mutex_);
    if (commands_.empty()) return false;
    // Moved out before pop_front, so the front's strings are not copied.
    command = std::move(commands_.front());
    commands_.pop_front();
    return true;
}

void SoundCommandQueue::clear() {
    const std::lock_guard lock(mutex_);
    commands_.clear();
}

SoundCommandQueue& GetSoundCommandQueue() {
    // A function-local static, built on first use, so every caller shares one queue.
    static SoundCommandQueue queue;
    return queue;
}

void PushSoundCommand(const SoundCommand& command) {
    if (AudioDisabled.load()) return;
    // A copy, since the caller's command is const; origin is filled here so that every queued
    // command carries the script line that asked.
    SoundCommand request = command;
    request.origin = CurrentScriptPosition();
    GetSoundCommandQueue().push(request);
    // Not under SoundMutex: the sound thread holds it while it decodes, and a request
    // must never wait for that. A wake-up lost meanwhile only waits for the next tick.
    SoundCondition.notify_one();
}

void QueueLoadSounds(const std::string& pattern) { PushSoundCommand({kSoundLoadSounds, pattern, false, 0}); }

void QueueReleaseSounds(const std::string& pattern) { PushSoundCommand({kSoundReleaseSounds, pattern, false, 0}); }

// The name stays empty and flag carries the paused state.
void QueueSoundsPaused(bool paused) { PushSoundCommand({kSoundPause, "", paused, 0}); }

void QueuePlaySound(const std::string& id, bool loop, float volume) {
    PushSoundCommand({kSoundPlaySound, id, loop, volume});
}

void QueueStopSound(const std::string& request) { PushSoundCommand({kSoundStopSound, request, false, 0}); }

void QueuePlayMusic(const std::string& name, bool loop, float volume) {
    PushSoundCommand({kSoundPlayMusic, name, loop, volume});
}

// Only value is used, as the fade length in seconds.
void QueueStopMusic(float seconds) { PushSoundCommand({kSoundStopMusic, "", false, seconds}); }

void QueueSoundVolume(float volume) { PushSoundCommand({kSoundVolume, "", false, volume}); }

void QueueMusicVolume(float volume) { PushSoundCommand({kSoundMusicVolume, "", false, volume}); }
