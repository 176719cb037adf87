/*
 * Converts between UTF-8 and code-point strings, with one decoder walk shared by decoding and by
 * measuring how many bytes a decode reads, plus case, trim, split, number, rotation and colour
 * helpers. Decoding accepts broken input rather than failing, and the std::string converters cut
 * long text at fixed buffer limits.
 */
#include "core/string_utils.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <sstream>

namespace {

// Utf8ToWide keeps at most 260 units and WideToUtf8 at most 1023 bytes; longer text is cut.
constexpr std::size_t kWideLimit = 260;
constexpr std::size_t kUtf8Limit = 1023;

// Capped at 5, so no lead byte claims more than four continuation bytes.
int LeadingOnes(unsigned char byte) {
    int count = 0;
    while (count < 5 && (byte & (0x80 >> count))) ++count;
    return count;
}

float Clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

}  // namespace

namespace {

// Walks at most unitLimit units, handing each to `take` whole (a character beyond U+FFFF
// too: cut to 16 bits it would be another character); returns the first byte not read.
template <class Take>
const unsigned char* WalkUtf8(const unsigned char* p, std::size_t unitLimit, Take take) {
    std::size_t written = 0;
    while (*p && written < unitLimit) {
        const int ones = LeadingOnes(*p);
        if (ones == 0) {
            take(written++, *p++);
            continue;
        }
        // A sequence cut short by a byte without its top bit yields nothing; that byte
        // starts the next character.
        int follow = 1;
        while (follow < ones && (p[follow] & 0x80)) ++follow;
        // The check stops at the terminator too, since a zero byte has no top bit, so a cut
        // sequence never reads past the string's end.
        if (follow < ones) {
            p += follow;
            continue;
        }
        // A lone continuation byte (one leading one) keeps its low 6 bits.
        uint32_t value = *p & (0x7F >> ones);
        // Example: C3 A9 has two leading ones; 0xC3 & 0x1F is 3, and (3 << 6) | 0x29 gives U+00E9.
        for (int i = 1; i < ones; ++i) value = (value << 6) | (p[i] & 0x3F);
        take(written++, static_cast<char32_t>(value));
        p += ones;
    }
    return p;
}

constexpr char32_t kLastCodePoint = 0x10FFFF;
constexpr char32_t kReplacement = 0xFFFD;

// The UTF-8 form of one unit into buffer; its length.
std::size_t EncodeUnit(char32_t u, char* buffer) {
    if (u > kLastCodePoint) u = kReplacement;
    if (u < 0x80) {
        buffer[0] = static_cast<char>(u);
        return 1;
    }
    // Continuation bytes from the last backwards, then the lead byte with its length marker.
    static constexpr unsigned char kLeadMarker[] = {0, 0, 0xC0, 0xE0, 0xF0};
    const std::size_t length = u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
    // Example: U+20AC takes three bytes; the loop writes 0xAC then 0x82 while shifting u down to
    // 2, and the lead becomes 0xE0 | 2, giving E2 82 AC.
    for (std::size_t i = length - 1; i > 0; --i, u >>= 6) buffer[i] = static_cast<char>(0x80 | (u & 0x3F));
    buffer[0] = static_cast<char>(kLeadMarker[length] | u);
    return length;
}

}  // namespace

// out needs room for unitLimit units plus the terminating zero; the lambda keeps the count because
// the walk returns a position.
std::size_t DecodeUtf8(const char* bytes, char32_t* out, std::size_t unitLimit) {
    std::size_t written = 0;
    WalkUtf8(reinterpret_cast<const unsigned char*>(bytes), unitLimit, [&](std::size_t i, char32_t unit) {
        out[i] = unit;
        written = i + 1;
    });
    out[written] = 0;
    return written;
}

std::size_t Utf8PrefixLength(const char* bytes, std::size_t unitLimit) {
    const auto* start = reinterpret_cast<const unsigned char*>(bytes);
    return static_cast<std::size_t>(WalkUtf8(start, unitLimit, [](std::size_t, char32_t) {}) - start);
}

std::size_t EncodeUtf8(const char32_t* units, char* out, std::size_t byteLimit) {
    std::size_t written = 0;
    for (; *units; ++units) {
        char buffer[4];
        const std::size_t length = EncodeUnit(*units, buffer);
        // Keeping one byte for the terminator, this stops before a character that would not fit
        // whole, so out needs byteLimit bytes.
        if (written + length >= byteLimit) break;
        std::memcpy(out + written, buffer, length);
        written += length;
    }
    out[written] = 0;
    return written;
}

WideString Utf8ToWide(const std::string& text) {
    char32_t buffer[kWideLimit + 1];
    const std::size_t count = DecodeUtf8(text.c_str(), buffer, kWideLimit);
    return WideString(buffer, count);
}

std::string WideToUtf8(const WideString& text) {
    char buffer[kUtf8Limit + 1];
    const std::size_t count = EncodeUtf8(text.c_str(), buffer, kUtf8Limit);
    return std::string(buffer, count);
}

bool SameWord(const char* a, const char* b) {
    // Both strings must end together for a match; bytes go through unsigned char because tolower
    // accepts no negative value but EOF.
    if (!a || !b) return false;
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

void ToLowerInPlace(std::string& text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string ToLower(const std::string& text) {
    std::string copy = text;
    ToLowerInPlace(copy);
    return copy;
}

void TrimLeft(const char* set, std::string& text) {
    // find_first_not_of gives npos when every character is in the set; min turns that into erasing
    // the whole text.
    text.erase(0, std::min(text.find_first_not_of(set), text.size()));
}

void TrimRight(const char* set, std::string& text) {
    const std::size_t last = text.find_last_not_of(set);
    // With nothing outside the set the whole text goes; otherwise it is cut just after the last
    // kept character.
    text.erase(last == std::string::npos ? 0 : last + 1);
}

std::string_view WithoutByteOrderMark(std::string_view text) {
    constexpr std::string_view kMark = "\xEF\xBB\xBF";
    if (text.starts_with(kMark)) text.remove_prefix(kMark.size());
    return text;
}

void DropByteOrderMark(std::string& text) { text.erase(0, text.size() - WithoutByteOrderMark(text).size()); }

std::vector<std::string> SplitString(const std::string& text, const char* delimiters) {
    std::vector<std::string> pieces;
    // Runs of delimiters make no empty pieces: "a,,b" with "," gives a and b; the last piece has
    // end npos, which substr reads to the end.
    std::size_t start = text.find_first_not_of(delimiters);
    while (start != std::string::npos) {
        const std::size_t end = text.find_first_of(delimiters, start);
        pieces.push_back(text.substr(start, end - start));
        start = text.find_first_not_of(delimiters, end);
    }
    return pieces;
}

void SplitToList(const std::string& text, const char* delimiters, std::list<std::string>& out) {
    for (auto& piece : SplitString(text, delimiters)) out.push_back(std::move(piece));
}

unsigned int StringToUnsigned(const std::string& text) {
    std::istringstream stream(text);
    unsigned int value = 0;
    if (!(stream >> value)) return 0;
    return value;
}

std::string IntToString(int value) {
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

CosSin CosSinOf(float radians) {
    if (radians == 0.0f) return {1.0f, radians};
    return {std::cos(radians), std::sin(radians)};
}

void RotatePoint(float& x, float& y, float angle) {
    const auto [c, s] = CosSinOf(angle);
    // Example: (1, 0) turned a quarter turn (c about 0, s 1) becomes about (0, -1).
    const float nx = c * x + s * y;
    const float ny = -s * x + c * y;
    x = nx;
    y = ny;
}

uint32_t PackARGB(float red, float green, float blue, float alpha) {
    // The factor just over 255 lets a product that rounding leaves a hair under a whole number
    // still reach it, and 1.0 gives 255 after truncation.
    auto channel = [](float v) { return static_cast<uint32_t>(Clamp01(v) * 255.001f); };
    return channel(alpha) << 24 | channel(red) << 16 | channel(green) << 8 | channel(blue);
}
