#pragma once
// What the sound targets share: the input opened as a sound file through storage and read
// to its end, as the sound thread streams it.
#include <cstddef>
#include <cstdint>

struct SoundPass {
    int64_t bytesRead = 0;    // the first pass, start to end
    int64_t totalBytes = 0;   // what the stream said it holds
    bool rewoundSame = false; // the first chunk after a rewind equals the first one
};

// Opens "input.<extension>", reads it to the end in chunks of a size the input picks,
// then rewinds and reads one chunk more. Traps when a read breaks the stream's promise
// (more than asked, a partial frame).
SoundPass DecodeSoundInput(const uint8_t* data, std::size_t size, const char* extension);
