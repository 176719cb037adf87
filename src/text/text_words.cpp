/*
 * Turns text settings into values for drawing text: a font name ending in a size into name and
 * clamped size, an alignment phrase into flag bits, and a hex colour into the backend's device
 * colour. The three functions share no state; SplitFontSize leaves its outputs untouched while
 * g_config.true_text is off.
 */
#include "text/text_words.h"

#include <cstdio>
#include <utility>

#include "core/config.h"
#include "core/log.h"
#include "core/string_utils.h"
#include "core/warned_once.h"
#include "graphics/hex_color.h"
#include "graphics/render_backend.h"
#include "text/true_text_font.h"

namespace {

struct AlignWord {
    const char* word;
    uint32_t flag;
};

// Each recognised lowercase word ORs in its flag.
constexpr AlignWord kAlignWords[] = {
    {"left", kAlignLeft},
    {"right", kAlignRight},
    {"center", kAlignCenter},
    {"vcenter", kAlignVCenter},
    {"bottom", kAlignBottom},
    {"top", kAlignTop},
    {"block_left", kAlignBlockLeft},
    {"block_right", kAlignBlockRight},
    {"block_center", kAlignBlockCenter},
    {"block_top", kAlignBlockTop},
    {"block_bottom", kAlignBlockBottom},
    {"block_vcenter", kAlignBlockVCenter},
    {"const_width", kAlignConstWidth},
    {"const_height", kAlignConstHeight},
    {"const_size", kAlignConstSize},
};

// Only the first 59 characters of an alignment text are read.
constexpr std::size_t kAlignTextLimit = 59;

// Size 0 draws nothing, which a developer would otherwise have to guess.
void WarnOfNoSize(const std::string& font, const std::string& name) {
    // Keyed by the whole font text, so each font warns once.
    static WarnedOnce warned;
    if (warned.first(font))
        VELK_WARNING("TrueText: the font \"%s\" has no size (one follows the name, as in \"%s18\"): its text is "
                     "not drawn",
                     font.c_str(), name.c_str());
}

}  // namespace

void SplitFontSize(const std::string& text, std::string& name, float& size) {
    if (!g_config.true_text) return;
    name = text;
    size = 10.0f;
    // Example: "Arial 18" gives size 18 and name "Arial" after trimming; text of digits only keeps
    // size 10 and the whole text as name.
    const std::size_t last = text.find_last_not_of("0123456789");
    if (last == std::string::npos) return;
    float value = 0.0f;
    // With no trailing digits the scan fails and the size becomes TrueText_ClampFontSize(0),
    // warning when that is 0.
    if (std::sscanf(text.c_str() + last + 1, "%f", &value) != 1) value = 0.0f;
    size = TrueText_ClampFontSize(value);
    name = text.substr(0, last + 1);
    TrimRight(kBlanks, name);
    if (size == 0) WarnOfNoSize(text, name);
}

uint32_t ParseAlignment(const std::string& text) {
    uint32_t flags = 0;
    // Words split on spaces, commas and semicolons; unknown words add nothing. Example: "Right,
    // VCenter" gives kAlignRight | kAlignVCenter.
    for (const std::string& word : SplitString(ToLower(text.substr(0, kAlignTextLimit)), " ,;"))
        for (const AlignWord& known : kAlignWords)
            if (word == known.word) flags |= known.flag;
    return flags;
}

uint32_t ParseTextColor(const std::string& text) {
    const std::string digits = !text.empty() && text[0] == '#' ? text.substr(1) : text;
    uint32_t color = static_cast<uint32_t>(ParseHexColor(digits.c_str()));
    // With fewer than 8 digits the top byte is set to FF: "#FF0000" becomes fully opaque.
    if (digits.size() < 8) color |= 0xFF000000u;
    return DeviceColor(color, Backend().Facts());
}
