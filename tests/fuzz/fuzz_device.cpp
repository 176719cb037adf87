#include "fuzz_device.h"

#include <cstdlib>

#include "graphics/render_backend.h"
#include "graphics/sprite_batch.h"

void StartNullDevice() {
    static const bool started = [] {
        // A box must never wait for someone to press it, on a desktop least of all.
        setenv("VELK_HEADLESS", "1", 1);
        UseBackend(NullBackend());
        if (!Backend().Init(nullptr)) __builtin_trap();
        AllocateBatchBuffers();
        return true;
    }();
    (void)started;
}
