// A WAVE file on any bytes: what it reads from start to end is exactly the size it
// declared, and a rewind starts it over.
#include "fuzz_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const SoundPass pass = DecodeSoundInput(data, size, "wav");
    if (pass.bytesRead != pass.totalBytes || (pass.bytesRead > 0 && !pass.rewoundSame)) __builtin_trap();
    return 0;
}
