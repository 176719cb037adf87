// An Ogg Vorbis stream on any bytes: opened, decoded to its end, rewound (a lost page sync
// reopens the file) and read again.
#include "fuzz_sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    (void)DecodeSoundInput(data, size, "ogg");
    return 0;
}
