#pragma once
// Colour texts as the components, the script API and TrueText read them:
// - ParseHexColor: hexadecimal digits read from the last one back; a letter past "F"
//   counts 15, any other character 0, and more than eight digits wrap around
// - MakeColorARGB: the low 24 bits from the text (or `rgb` without one), alpha 0..1 on top
#include <cstdint>

int ParseHexColor(const char* text);
uint32_t MakeColorARGB(const char* text, uint32_t rgb, float alpha);
