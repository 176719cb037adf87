#pragma once
// The size an image file's header claims, read without decoding: the decoder refuses to
// say what it will not decode (a PNG of 40000 x 40000 is "too large" to it, size unknown),
// and a size the engine cannot take is reported as such, before any other check.
// DDS, PNG, JPEG and BMP; false for any other file and for a header cut short.
#include <cstddef>
#include <cstdint>

bool ReadImageHeaderSize(const uint8_t* buffer, std::size_t size, long long& width, long long& height);
