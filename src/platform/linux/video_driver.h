#pragma once
// The video driver the game asks SDL for. Left to choose, SDL falls back to its off-screen
// driver when X cannot be opened, and the game then runs on with no window at all.
//   VideoDriver  what SDL_VIDEODRIVER names (a headless run names "dummy"), else "x11"
const char* VideoDriver();
