/*
 * Opens the written input as a sound stream through mounted storage, reads it to the end in
 * chunks, then rewinds and compares one chunk, trapping whenever a stream breaks its stated
 * limits.
 */
#include "fuzz_sound.h"

#include <AL/al.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "audio/sound_stream.h"
#include "fuzz_support.h"

namespace {

// Whole buffers as the sound thread asks for them, an odd size, and one barely a frame.
constexpr int kChunkSizes[] = {4096, 4093, 65536, 6};

int FrameBytes(const VSoundStream& stream) {
    const bool eightBit = stream.format == AL_FORMAT_MONO8 || stream.format == AL_FORMAT_STEREO8;
    // A frame is one sample per channel: stereo 16-bit is 4 bytes, so a read into 4093 bytes must
    // come back as at most 4092.
    return stream.channels * (eightBit ? 1 : 2);
}

int CheckedRead(VSoundStream& stream, std::vector<char>& buffer) {
    const int got = stream.read(buffer.data(), static_cast<int>(buffer.size()));
    if (got < 0 || got > static_cast<int>(buffer.size()) || got % FrameBytes(stream) != 0) __builtin_trap();
    return got;
}

}  // namespace

SoundPass DecodeSoundInput(const uint8_t* data, std::size_t size, const char* extension) {
    MountFuzzFolder();
    WriteFuzzFile(data, size, extension);
    SoundPass pass;
    RunFuzzInput([&] {
        const auto stream = CreateSoundStream(std::string("input.") + extension);
        if (stream->channels < 1 || stream->channels > kMaxStreamChannels || stream->rate < 1) __builtin_trap();
        pass.totalBytes = stream->totalBytes;
        // An input of 5 bytes picks 4093, so the input's own length chooses the chunk size.
        std::vector<char> buffer(static_cast<std::size_t>(kChunkSizes[size % std::size(kChunkSizes)]));
        const int first = CheckedRead(*stream, buffer);
        const std::vector<char> firstChunk(buffer.begin(), buffer.begin() + first);
        pass.bytesRead = first;
        // The last read, which returns 0, ends the loop after adding nothing.
        for (int got = first; got > 0; pass.bytesRead += got) got = CheckedRead(*stream, buffer);
        stream->rewind();
        const int again = CheckedRead(*stream, buffer);
        pass.rewoundSame = again == first && std::equal(firstChunk.begin(), firstChunk.end(), buffer.begin());
    });
    return pass;
}
