// A particle file on any bytes, loaded as a particle component loads it, then run and
// drawn (on the null back end) for a few frames of different lengths. The images, the sprite sheet and the
// emitter file that inputs name are written once beside the input.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/random.h"
#include "effects/particle_system.h"
#include "fuzz_device.h"
#include "fuzz_support.h"
#include "graphics/texture.h"

namespace {

constexpr float kFrameSeconds[] = {0.016f, 0.25f, 1.0f, 0.0f, 0.016f};

// An uncompressed 32-bit TGA whose channels differ from pixel to pixel, so that a shape
// mask on any channel keeps some pixels and drops others.
std::string Image(int width, int height) {
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = static_cast<char>(width);
    tga[14] = static_cast<char>(height);
    tga[16] = 32;
    for (int i = 0; i < width * height; ++i)
        for (const int step : {40, 90, 70, 150}) tga += static_cast<char>(i * step);
    return tga;
}

void Prepare() {
    static const bool written = [] {
        WriteFolderFile("dot.tga", Image(8, 8));
        WriteFolderFile("dot.txt", "a 0 0 4 4 2 2\nb 4 4 4 4 0 0\n@scale 2\n");
        WriteFolderFile("mask.tga", Image(5, 3));
        WriteFolderFile("emitter.txt", "(texture dot) (particle_limit 50) (flow 0 100) (sprite a b)");
        MountFuzzFolder();
        StartNullDevice();
        return true;
    }();
    (void)written;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Prepare();
    WriteFuzzFile(data, size, "txt");
    SeedRandom(static_cast<unsigned>(size));
    RunFuzzInput([&] {
        const ParticleSystemPtr system = ParticleSystem_Load("input.txt");
        if (!system) return;
        for (const float seconds : kFrameSeconds) {
            ParticleSystem_Update(*system, seconds);
            ParticleSystem_Render(*system);
        }
    });
    ReleaseUnusedTextures();
    return 0;
}
