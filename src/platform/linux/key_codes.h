#pragma once
// The values input events carry for keys and mouse buttons. Keys are Windows virtual-key
// codes, the numbers the games' key names and key tables were made for; letters and
// digits are their own upper-case ASCII codes ('A', '7').

enum VirtualKey : int {
    kVkBackspace = 8,
    kVkTab = 9,
    // The keypad's centre key with NumLock off.
    kVkClear = 12,
    kVkEnter = 13,
    kVkShift = 16,
    kVkCtrl = 17,
    kVkAlt = 18,
    kVkPause = 19,
    kVkCapsLock = 20,
    kVkEscape = 27,
    kVkSpace = 32,
    kVkPageUp = 33,
    kVkPageDown = 34,
    kVkEnd = 35,
    kVkHome = 36,
    kVkLeft = 37,
    kVkUp = 38,
    kVkRight = 39,
    kVkDown = 40,
    kVkPrint = 42,
    kVkPrintScreen = 44,
    kVkInsert = 45,
    kVkDelete = 46,
    kVkLeftWindows = 91,
    kVkRightWindows = 92,
    kVkApplications = 93,
    // n0 to n9: kVkNumpad0 + digit.
    kVkNumpad0 = 96,
    kVkMultiply = 106,
    kVkAdd = 107,
    kVkSeparator = 108,
    kVkSubtract = 109,
    kVkDecimal = 110,
    kVkDivide = 111,
    // F1 to F24: kVkF1 + number - 1.
    kVkF1 = 112,
    kVkF2 = 113,
    kVkF5 = 116,
    kVkF6 = 117,
    kVkF8 = 119,
    kVkF9 = 120,
    kVkF12 = 123,
    kVkF24 = 135,
    // Names the games use for the two buttons of their phone builds.
    kVkAndroidBack = 136,
    kVkAndroidMenu = 137,
    kVkNumLock = 144,
    kVkScrollLock = 145,
    kVkLeftShift = 160,
    kVkRightShift = 161,
    kVkLeftCtrl = 162,
    kVkRightCtrl = 163,
    kVkLeftAlt = 164,
    kVkRightAlt = 165,
    // The punctuation keys by their place on a US keyboard.
    kVkSemicolon = 186,
    kVkEquals = 187,
    kVkComma = 188,
    kVkMinus = 189,
    kVkPeriod = 190,
    kVkSlash = 191,
    kVkBackQuote = 192,
    kVkLeftBracket = 219,
    kVkBackslash = 220,
    kVkRightBracket = 221,
    kVkQuote = 222,
    kVkOem102 = 226,
};

// The value of button-down and button-up events.
enum MouseButton : int {
    kMouseLeft = 1,
    kMouseRight = 2,
    kMouseMiddle = 3,
};
