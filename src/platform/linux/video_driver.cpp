/*
 * Picks SDL's video driver: SDL_VIDEODRIVER when non-empty, else x11.
 */
#include "platform/linux/video_driver.h"

#include <cstdlib>

const char* VideoDriver() {
    const char* named = std::getenv("SDL_VIDEODRIVER");
    return named && *named ? named : "x11";
}
