/*
 * Turns SDL key events into the Windows virtual-key codes of key_codes.h. Letters and digits come
 * from the keycode, everything else from one of two direct tables indexed by scancode, each built
 * once on first use; the NumLock-off table is the NumLock-on one with the keypad's digits and
 * point remapped to navigation keys. HeldKeyCodes sits on top, remembering per scancode the code a
 * key went down with, so that its auto-repeats and its release report that same code.
 */
#include "platform/linux/key_map.h"

#include <array>
#include <utility>

#include "platform/linux/key_codes.h"

namespace {

struct ScancodeKey {
    SDL_Scancode scancode;
    int code;
};

// Either Shift, Ctrl or Alt gives the generic code, as window messages do. Digits, the
// keypad's digits and the function keys are added as runs below.
constexpr ScancodeKey kScancodeKeys[] = {
    {SDL_SCANCODE_BACKSPACE, kVkBackspace}, {SDL_SCANCODE_TAB, kVkTab}, {SDL_SCANCODE_CLEAR, kVkClear},
    {SDL_SCANCODE_RETURN, kVkEnter}, {SDL_SCANCODE_KP_ENTER, kVkEnter}, {SDL_SCANCODE_RETURN2, kVkEnter},
    {SDL_SCANCODE_LSHIFT, kVkShift}, {SDL_SCANCODE_RSHIFT, kVkShift},
    {SDL_SCANCODE_LCTRL, kVkCtrl}, {SDL_SCANCODE_RCTRL, kVkCtrl},
    {SDL_SCANCODE_LALT, kVkAlt}, {SDL_SCANCODE_RALT, kVkAlt},
    {SDL_SCANCODE_PAUSE, kVkPause}, {SDL_SCANCODE_CAPSLOCK, kVkCapsLock}, {SDL_SCANCODE_ESCAPE, kVkEscape},
    {SDL_SCANCODE_SPACE, kVkSpace}, {SDL_SCANCODE_PAGEUP, kVkPageUp}, {SDL_SCANCODE_PAGEDOWN, kVkPageDown},
    {SDL_SCANCODE_END, kVkEnd}, {SDL_SCANCODE_HOME, kVkHome},
    {SDL_SCANCODE_LEFT, kVkLeft}, {SDL_SCANCODE_UP, kVkUp}, {SDL_SCANCODE_RIGHT, kVkRight}, {SDL_SCANCODE_DOWN, kVkDown},
    {SDL_SCANCODE_PRINTSCREEN, kVkPrintScreen}, {SDL_SCANCODE_INSERT, kVkInsert}, {SDL_SCANCODE_DELETE, kVkDelete},
    {SDL_SCANCODE_LGUI, kVkLeftWindows}, {SDL_SCANCODE_RGUI, kVkRightWindows},
    {SDL_SCANCODE_APPLICATION, kVkApplications},
    {SDL_SCANCODE_KP_MULTIPLY, kVkMultiply}, {SDL_SCANCODE_KP_PLUS, kVkAdd}, {SDL_SCANCODE_KP_MINUS, kVkSubtract},
    {SDL_SCANCODE_KP_PERIOD, kVkDecimal}, {SDL_SCANCODE_KP_DIVIDE, kVkDivide},
    {SDL_SCANCODE_NUMLOCKCLEAR, kVkNumLock}, {SDL_SCANCODE_SCROLLLOCK, kVkScrollLock},
    {SDL_SCANCODE_SEMICOLON, kVkSemicolon}, {SDL_SCANCODE_EQUALS, kVkEquals}, {SDL_SCANCODE_COMMA, kVkComma},
    {SDL_SCANCODE_MINUS, kVkMinus}, {SDL_SCANCODE_PERIOD, kVkPeriod}, {SDL_SCANCODE_SLASH, kVkSlash},
    {SDL_SCANCODE_GRAVE, kVkBackQuote}, {SDL_SCANCODE_LEFTBRACKET, kVkLeftBracket},
    {SDL_SCANCODE_BACKSLASH, kVkBackslash}, {SDL_SCANCODE_NONUSHASH, kVkBackslash},
    {SDL_SCANCODE_RIGHTBRACKET, kVkRightBracket}, {SDL_SCANCODE_APOSTROPHE, kVkQuote},
    {SDL_SCANCODE_NONUSBACKSLASH, kVkOem102},
};

// With NumLock off the keypad's digits and point are the navigation keys, as the Windows
// keyboard gives them.
constexpr ScancodeKey kKeypadNavigation[] = {
    {SDL_SCANCODE_KP_0, kVkInsert}, {SDL_SCANCODE_KP_1, kVkEnd}, {SDL_SCANCODE_KP_2, kVkDown},
    {SDL_SCANCODE_KP_3, kVkPageDown}, {SDL_SCANCODE_KP_4, kVkLeft}, {SDL_SCANCODE_KP_5, kVkClear},
    {SDL_SCANCODE_KP_6, kVkRight}, {SDL_SCANCODE_KP_7, kVkHome}, {SDL_SCANCODE_KP_8, kVkUp},
    {SDL_SCANCODE_KP_9, kVkPageUp}, {SDL_SCANCODE_KP_PERIOD, kVkDelete},
};

using CodeTable = std::array<unsigned char, SDL_NUM_SCANCODES>;

void Fill(CodeTable& codes, SDL_Scancode scancode, int code) { codes[scancode] = static_cast<unsigned char>(code); }

// Runs of scancodes in the order 1-9 then 0, as on the keyboard's top row and keypad.
void FillDigits(CodeTable& codes, SDL_Scancode one, int zeroCode) {
    // For the keypad the call passes SDL_SCANCODE_KP_1 and kVkNumpad0: digit 8 lands on KP_1 + 7,
    // which is SDL_SCANCODE_KP_8, with code 96 + 8 = 104; the tenth scancode, KP_0, gets zeroCode
    // itself.
    for (int digit = 1; digit <= 9; ++digit) Fill(codes, static_cast<SDL_Scancode>(one + digit - 1), zeroCode + digit);
    Fill(codes, static_cast<SDL_Scancode>(one + 9), zeroCode);
}

void FillFunctionKeys(CodeTable& codes, SDL_Scancode first, int firstNumber) {
    // Twelve at a time, because SDL's F13 scancode does not follow F12's: the second run starts at
    // SDL_SCANCODE_F13 with firstNumber 13, so F13 gets kVkF1 + 12 = 124 and F24 gets 135.
    for (int i = 0; i < 12; ++i) Fill(codes, static_cast<SDL_Scancode>(first + i), kVkF1 + firstNumber - 1 + i);
}

// Direct tables over scancodes: per-key lookups stay constant time.
const CodeTable& NumLockOnTable() {
    // A function-local static, built once on the first call; C++ makes concurrent first calls wait
    // for that one build.
    static const CodeTable table = [] {
        CodeTable codes{};
        for (const ScancodeKey& key : kScancodeKeys) Fill(codes, key.scancode, key.code);
        // Top-row digits by position, giving '1' to '9' and '0'. These entries matter only when
        // the layout's keycode for such a key is not a digit, because digit keycodes return
        // earlier in VirtualKeyFromSdl.
        FillDigits(codes, SDL_SCANCODE_1, '0');
        FillDigits(codes, SDL_SCANCODE_KP_1, kVkNumpad0);
        FillFunctionKeys(codes, SDL_SCANCODE_F1, 1);
        FillFunctionKeys(codes, SDL_SCANCODE_F13, 13);
        return codes;
    }();
    return table;
}

const CodeTable& NumLockOffTable() {
    static const CodeTable table = [] {
        // Starts from a copy of the NumLock-on table, so only the eleven keypad entries differ:
        // KP_8 gives kVkUp (38) here but 104 there, and KP_PERIOD gives kVkDelete instead of
        // kVkDecimal.
        CodeTable codes = NumLockOnTable();
        for (const ScancodeKey& key : kKeypadNavigation) Fill(codes, key.scancode, key.code);
        return codes;
    }();
    return table;
}

}  // namespace

int VirtualKeyFromSdl(const SDL_Keysym& key) {
    // Letter keycodes are lower-case ASCII, so SDLK_q gives 'A' + 16 = 'Q'; digit keycodes already
    // equal '0' to '9' and are returned unchanged.
    if (key.sym >= SDLK_a && key.sym <= SDLK_z) return 'A' + (key.sym - SDLK_a);
    if (key.sym >= SDLK_0 && key.sym <= SDLK_9) return key.sym;
    const int scancode = key.scancode;
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return 0;
    // KMOD_NUM in this event's modifiers picks the table; without it the keypad reads as
    // navigation keys.
    const CodeTable& table = (key.mod & KMOD_NUM) ? NumLockOnTable() : NumLockOffTable();
    return table[static_cast<std::size_t>(scancode)];
}

int HeldKeyCodes::Press(const SDL_Keysym& key) {
    if (key.scancode < 0 || key.scancode >= SDL_NUM_SCANCODES) return VirtualKeyFromSdl(key);
    uint8_t& held = codes_[key.scancode];
    // An auto-repeat keeps the code of the first press.
    if (held == 0) held = static_cast<uint8_t>(VirtualKeyFromSdl(key));
    return held;
}

int HeldKeyCodes::Release(const SDL_Keysym& key) {
    // A key whose press was not recorded, or was recorded as 0, is looked up as it is now.
    // Otherwise the stored code is returned and its slot reset to 0, so the next press looks the
    // key up again. Example: keypad 8 pressed with NumLock off stores 38; NumLock then goes on;
    // the release still reports 38.
    if (key.scancode < 0 || key.scancode >= SDL_NUM_SCANCODES || codes_[key.scancode] == 0) return VirtualKeyFromSdl(key);
    return std::exchange(codes_[key.scancode], 0);
}
