/*
 * Turns colour texts into packed numbers. MakeColorARGB takes the low 24 bits from ParseHexColor,
 * or from rgb when the text is null, and puts alpha above them as a byte.
 */
#include "graphics/hex_color.h"

#include <algorithm>
#include <cmath>
#include <cstring>

int ParseHexColor(const char* text) {
    uint32_t value = 0;
    uint32_t weight = 1;
    // Weights grow by 16 from the last character: "1F" gives 15 x 1 + 1 x 16 = 31.
    for (std::size_t i = std::strlen(text); i-- > 0; weight *= 16u) {
        const char c = text[i];
        uint32_t digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'A' && c <= 'Z') digit = std::min(static_cast<uint32_t>(c - 'A' + 10), 15u);
        else if (c >= 'a' && c <= 'z') digit = std::min(static_cast<uint32_t>(c - 'a' + 10), 15u);
        value += digit * weight;
    }
    return static_cast<int>(value);
}

uint32_t MakeColorARGB(const char* text, uint32_t rgb, float alpha) {
    const uint32_t low = text ? static_cast<uint32_t>(ParseHexColor(text)) : rgb;
    const float clamped = alpha > 0.0f ? std::min(alpha, 1.0f) : 0.0f;  // not a number: 0
    const uint32_t top = static_cast<uint32_t>(std::lround(clamped * 255.001f));
    return (top << 24) | (low & 0x00FFFFFFu);
}
