#pragma once
// SDL keys to the Windows virtual-key codes the scripts see.
#include <SDL_keyboard.h>

#include <array>
#include <cstdint>

// Letters and digits by keycode (the layout's meaning), everything else by scancode
// (the key's position); 0 for keys with no code.
int VirtualKeyFromSdl(const SDL_Keysym& key);

// The code each key went down with, so that its release gives the same code whatever
// NumLock or the layout did in between (a held keypad arrow would otherwise stay down).
class HeldKeyCodes {
public:
    // VirtualKeyFromSdl; for a key already down (an auto-repeat), the code it went down with.
    int Press(const SDL_Keysym& key);
    // The code of the press; VirtualKeyFromSdl for a key not seen going down.
    int Release(const SDL_Keysym& key);

private:
    std::array<uint8_t, SDL_NUM_SCANCODES> codes_{};
};
