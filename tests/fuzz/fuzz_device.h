#pragma once
// What the targets whose game path makes textures or draws start with.

// The null back end started as the renderer starts a back end, the sprite batch as the
// engine allocates it after start-up, and message boxes on the headless path (their text
// on standard error); on the first call only.
void StartNullDevice();
