/*
 * Keeps a developer console made of two parts. One is a ring of output lines, written from any
 * thread under g_output.mutex. The other is a line editor in g_editor, used only on the main
 * thread. While the console is open, Console_Update runs the key handlers in a fixed order:
 * history, cursor, typing, then Enter, which runs the trimmed line and stores it in history. While
 * it is closed, newly printed script output stays on screen for a few seconds and fades out, after
 * which Fade marks it seen. Console_Render draws the editor when open, then the lines listed by
 * Console_ShownLines, stacked upward from the prompt line.
 */
#include "script/console/console.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string_view>

#include "core/config.h"
#include "core/input.h"
#include "core/string_utils.h"
#include "graphics/render.h"
#include "graphics/sprite_batch.h"
#include "platform/linux/key_codes.h"
#include "script/lua_base.h"
#include "storage/file_system_container.h"
#include "storage/storage.h"
#include "text/debug_font.h"

namespace {

constexpr const char* kHistoryFile = "console_history.txt";
constexpr const char* kPrompt = "> ";
// Must equal the length of kPrompt, because prompt widths are measured with this count.
constexpr std::size_t kPromptLength = 2;
// The longest piece kept from one line of a multi-line print; the piece after the final newline is
// not cut to it.
constexpr std::size_t kPieceLimit = 199;
// How long printed script output stays visible while the console is closed; only the last second
// fades, since fadeAlpha is min(1, timer).
constexpr float kFadeSeconds = 4.0f;
constexpr float kBackgroundAlpha = 0.65f;
constexpr float kShadowShare = 0.8f;
constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};
constexpr float kCursorColor[3] = {0.6f, 1.0f, 0.6f};

constexpr uint32_t kKindColors[7] = {0xFFFFFF, 0xFFDD55, 0xFF8888, 0xFFFFCC, 0x99FF99, 0xCCFFCC, 0xBBDDFF};

// A rectangle in window pixels.
struct ConsoleRect {
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

struct ConsoleLine {
    std::string text;
    int kind = 0;
};

// What Console_Print touches, shared with the threads that log. Lines arrive under the
// log's lock and then this one, so nothing may log or draw while holding it (the debug
// font's first draw logs).
struct Output {
    std::mutex mutex;
    // Sized once; Append overwrites slots in place instead of growing the vector.
    std::vector<ConsoleLine> ring = std::vector<ConsoleLine>(kConsoleOutputLimit);
    // Line numbers count every line ever printed; line n sits at ring[n % limit].
    uint64_t printed = 0;
    uint64_t cleared = 0;  // lines before this one were cleared by "cls"
    uint64_t seen = 0;     // lines before this one are not shown while closed
    bool open = false;     // the editor's flag, for the other threads
    bool fading = true;
    float fadeTimer = 0.0f;
    float fadeAlpha = 1.0f;
};

Output g_output;
ConsoleEditor g_editor;
std::vector<ConsoleShownLine> g_shown;  // reused by every frame

void Append(std::string_view text, int kind) {
    ConsoleLine& line = g_output.ring[g_output.printed % kConsoleOutputLimit];
    line.text.assign(text);
    line.kind = kind;
    ++g_output.printed;
}

uint64_t FirstKept() {
    const uint64_t ringStart = g_output.printed > kConsoleOutputLimit ? g_output.printed - kConsoleOutputLimit : 0;
    return std::max(g_output.cleared, ringStart);
}

// Counts both the first press and auto-repeat, so held arrows, Delete and Backspace keep acting.
bool KeyHit(int code) {
    const uint8_t value = g_input.keys.pressed[static_cast<std::size_t>(code)];
    return value == kKeyPressed || value == kKeyRepeated;
}

// Only a fresh press counts, not a repeat, so holding the key toggles the console once.
bool BackQuoteStruck() { return g_input.keys.pressed[kVkBackQuote] == kKeyPressed; }

// The drawing area in window pixels (the letterboxed virtual screen; the whole window
// without aspect correction): text is drawn in window pixels, so the rectangles are too.
ConsoleRect DrawingArea() {
    const RendererState& r = g_renderer;
    return {r.offsetX, r.offsetY, static_cast<float>(r.workWidth) * r.scaleX, static_cast<float>(r.workHeight) * r.scaleY};
}

// Draws an untextured quad (null texture) whose four corners share one packed colour.
void FillWindowRect(const ConsoleRect& rect, const float rgb[3], float alpha) {
    const uint32_t color = PackARGB(rgb[0], rgb[1], rgb[2], alpha);
    const float right = rect.x + rect.width, bottom = rect.y + rect.height;
    const RenderVertex quad[4] = {{rect.x, rect.y, 0.0f, color, 0.0f, 0.0f},
                                  {right, rect.y, 0.0f, color, 0.0f, 0.0f},
                                  {right, bottom, 0.0f, color, 0.0f, 0.0f},
                                  {rect.x, bottom, 0.0f, color, 0.0f, 0.0f}};
    DrawImage(quad, nullptr, kAddressClamp);
}

// The alpha is clamped to 0..255 and placed in the top byte; a kind outside 0..6 uses entry 0's
// colour.
uint32_t KindColor(int kind, int alpha) {
    const uint32_t rgb = kind >= 0 && kind < 7 ? kKindColors[kind] : kKindColors[0];
    return static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24 | rgb;
}

// The start of a text that fits in `width` pixels (at most one draw's worth of
// characters, so a line of zero-width bytes costs no more).
std::string_view Fitting(std::string_view text, float width) {
    const std::size_t limit = std::min<std::size_t>(text.size(), kDebugFontQuads);
    float used = 0.0f;
    std::size_t count = 0;
    // Widths are summed one character at a time, and the character that crosses the limit is
    // dropped. Example: 6-pixel characters and a width of 20 keep 3 characters.
    for (; count < limit; ++count) {
        used += static_cast<float>(DebugFont_TextWidth(text.data() + count, 1));
        if (used > width) break;
    }
    return text.substr(0, count);
}

void ClearEdit() {
    g_editor.edit.clear();
    g_editor.cursor = 0;
}

// Up and Down wrap around the ends. Console_AddHistory leaves the index one past the last entry,
// so with three entries the first Up goes from 3 to 2 (the newest) and the first Down wraps to 0
// (the oldest).
void BrowseHistory() {
    const bool up = KeyHit(kVkUp), down = KeyHit(kVkDown);
    const int size = static_cast<int>(g_editor.history.size());
    if ((!up && !down) || size == 0) return;
    int& index = g_editor.historyIndex;
    if (up) index = index - 1 < 0 ? size - 1 : index - 1;
    if (down) index = index + 1 >= size ? 0 : index + 1;
    g_editor.edit = g_editor.history[static_cast<std::size_t>(index)];
    g_editor.cursor = static_cast<int>(g_editor.edit.size());
}

void MoveCursor() {
    int& cursor = g_editor.cursor;
    if (KeyHit(kVkLeft)) --cursor;
    if (KeyHit(kVkRight)) ++cursor;
    if (KeyHit(kVkHome)) cursor = 0;
    if (KeyHit(kVkEnd)) cursor = static_cast<int>(g_editor.edit.size());
    // The clamp undoes a step past either end, and also a cursor left beyond a line that was
    // shortened elsewhere.
    cursor = std::clamp(cursor, 0, static_cast<int>(g_editor.edit.size()));
}

void EditText() {
    std::string& edit = g_editor.edit;
    int& cursor = g_editor.cursor;
    // Typed text is skipped in a frame in which back-quote was struck, so that key's own character
    // does not enter the line.
    if (!BackQuoteStruck()) {
        const std::size_t length = std::min(g_input.typed_length, kTypedTextLimit);
        edit.insert(static_cast<std::size_t>(cursor), g_input.typed.data(), length);
        cursor += static_cast<int>(length);
    }
    // Delete removes the character under the cursor; Backspace removes the one before it and moves
    // left. Escape is checked last and empties the line.
    if (KeyHit(kVkDelete) && cursor < static_cast<int>(edit.size())) edit.erase(static_cast<std::size_t>(cursor), 1);
    if (KeyHit(kVkBackspace) && cursor > 0) edit.erase(static_cast<std::size_t>(--cursor), 1);
    if (KeyHit(kVkEscape)) ClearEdit();
}

// A line that is empty after trimming is neither run nor stored, and the blanks stay in the
// editor. "cls" is also added to history, since Console_Execute returns before history is touched.
void EnterLine() {
    if (!KeyHit(kVkEnter)) return;
    std::string line = g_editor.edit;
    TrimLeft(kBlanks, line);
    TrimRight(kBlanks, line);
    if (line.empty()) return;
    Console_Execute(line);
    Console_AddHistory(line);
    ClearEdit();
}

// Called only while the console is closed. When the timer runs out, everything printed so far is
// marked seen, so those lines are not listed again while closed. fadeAlpha can go below zero;
// Console_ShownLines clamps it.
void Fade(float dt) {
    const std::lock_guard lock(g_output.mutex);
    if (!g_output.fading) return;
    g_output.fadeTimer -= dt;
    g_output.fadeAlpha = std::min(1.0f, g_output.fadeTimer);
    if (g_output.fadeTimer > 0.0f) return;
    g_output.fading = false;
    g_output.seen = g_output.printed;
}

// The editor's flag belongs to the main thread; the copy in g_output is written under the lock
// because Console_Print reads it on other threads.
void SetOpen(bool open) {
    g_editor.open = open;
    const std::lock_guard lock(g_output.mutex);
    g_output.open = open;
}

// The bottom line of the drawing area; output lines stack above it.
ConsoleRect PromptRect() {
    const ConsoleRect area = DrawingArea();
    return {area.x, area.y + area.height - kConsoleLineHeight, area.width, static_cast<float>(kConsoleLineHeight)};
}

// The block starts after the prompt and after the text before the cursor. Over a character it is
// one pixel narrower than that glyph: a 7-pixel glyph gives a 6-pixel block.
ConsoleRect CursorRect() {
    const ConsoleRect prompt = PromptRect();
    const std::string& edit = g_editor.edit;
    const auto cursor = static_cast<std::size_t>(std::clamp(g_editor.cursor, 0, static_cast<int>(edit.size())));
    const int before = DebugFont_TextWidth(kPrompt, kPromptLength) + DebugFont_TextWidth(edit.data(), cursor);
    // Past the last character there is nothing under the cursor: it stands on a blank.
    const int width = cursor < edit.size() ? DebugFont_TextWidth(edit.data() + cursor, 1) - 1 : DebugFont_TextWidth(" ", 1);
    return {prompt.x + static_cast<float>(before), prompt.y, static_cast<float>(std::max(width, 0)),
            static_cast<float>(kConsoleLineHeight)};
}

// Darkens the whole drawing area and flushes so the fill lands under the text, then draws the
// prompt and the part of the line that fits. The cursor's alpha swings between 0.2 and 1.0 with
// openTime, and the cursor is skipped once it starts past the right edge.
void DrawEditor(const ConsoleRect& prompt) {
    SetBlendMode(kBlendAlpha);
    FillWindowRect(DrawingArea(), kBlack, kBackgroundAlpha);
    FlushBatch(kAllBatchSlots);
    const uint32_t color = KindColor(kConsolePrompt, 255);
    Console_DrawText(color, kPrompt, prompt.x, prompt.y);
    const float editX = prompt.x + static_cast<float>(DebugFont_TextWidth(kPrompt, kPromptLength));
    Console_DrawText(color, Fitting(g_editor.edit, prompt.x + prompt.width - editX), editX, prompt.y);
    const ConsoleRect cursor = CursorRect();
    if (cursor.x < prompt.x + prompt.width)
        FillWindowRect(cursor, kCursorColor, 0.6f + 0.4f * std::cos(10.0f * g_editor.openTime));
    FlushBatch(kAllBatchSlots);
}

}  // namespace

// Routes the log's console output into Console_Print.
void Console_Install() { SetConsoleSink(Console_Print); }

// Returns false outside dev_mode and while the console is closed. openTime restarts at each
// opening, so the cursor's blink starts over.
bool Console_Update(float dt) {
    if (!g_config.dev_mode) return false;
    if (BackQuoteStruck()) {
        SetOpen(!g_editor.open);
        if (g_editor.open) g_editor.openTime = 0.0f;
    }
    if (!g_editor.open) {
        Fade(dt);
        return false;
    }
    g_editor.openTime += dt;
    Console_HandleKeys();
    return true;
}

void Console_HandleKeys() {
    BrowseHistory();
    MoveCursor();
    EditText();
    EnterLine();
}

// Splits on newlines and skips empty pieces, so "a\n\nb" adds two lines. Output that arrives while
// the console is open, or that is not of kind kConsolePrint, is marked seen at once and is never
// listed while closed. Plain print while closed restarts the fade timer instead.
void Console_Print(const char* text, int kind) {
    if (!text) return;
    const std::string_view all(text);
    const std::lock_guard lock(g_output.mutex);
    std::size_t start = 0;
    for (std::size_t end = all.find('\n'); end != std::string_view::npos; end = all.find('\n', start)) {
        if (end > start) Append(all.substr(start, std::min(end - start, kPieceLimit)), kind);
        start = end + 1;
    }
    if (start < all.size()) Append(all.substr(start), kind);
    if (g_output.open || kind != kConsolePrint) {
        g_output.seen = g_output.printed;
    } else {
        g_output.fading = true;
        g_output.fadeTimer = kFadeSeconds;
    }
}

// "cls" only moves the cleared mark to the current count and deletes no lines. Any other line is
// echoed as kConsoleEcho and then run by LuaDoString.
void Console_Execute(const std::string& line) {
    if (line.empty()) return;
    if (line == "cls") {
        const std::lock_guard lock(g_output.mutex);
        g_output.cleared = g_output.printed;
        return;
    }
    Console_Print(line.c_str(), kConsoleEcho);
    LuaDoString(line.c_str());
}

// The index is reset past the end after every call, whether or not the line repeated the newest
// entry.
void Console_AddHistory(const std::string& line) {
    if (g_editor.history.empty() || g_editor.history.back() != line) g_editor.history.push_back(line);
    g_editor.historyIndex = static_cast<int>(g_editor.history.size());
}

// The shadow's alpha is 0.8 of the text's alpha, so fading text fades its shadow too.
void Console_DrawText(uint32_t color, std::string_view text, float x, float y) {
    const float alpha = static_cast<float>(color >> 24) / 255.0f;
    DebugFont_DrawShadowed(x, y, text, color, PackARGB(0.0f, 0.0f, 0.0f, kShadowShare * alpha));
}

void Console_ShownLines(std::vector<ConsoleShownLine>& out, float width) {
    const ConsoleRect prompt = PromptRect();
    // Counts the whole lines that fit between the top of the drawing area and the prompt. Example:
    // a prompt 300 pixels below the top with 15-pixel lines gives 20.
    const auto room = static_cast<std::size_t>(std::max(0.0f, (prompt.y - DrawingArea().y) / kConsoleLineHeight));
    std::size_t count = 0;
    {
        const std::lock_guard lock(g_output.mutex);
        const bool open = g_output.open;
        // Nothing is listed while the console is closed and not fading. When closed, only
        // kConsolePrint lines after the seen mark are listed, at the fade alpha; when open, every
        // kept line is listed at full alpha.
        if (open || g_output.fading) {
            const int alpha = open ? 255 : static_cast<int>(std::max(0.0f, g_output.fadeAlpha) * 255.001f);
            const uint64_t first = open ? FirstKept() : std::max(FirstKept(), g_output.seen);
            // Walks back from the newest line; lines skipped by kind do not use up room.
            for (uint64_t n = g_output.printed; n > first && count < room; --n) {
                const ConsoleLine& line = g_output.ring[(n - 1) % kConsoleOutputLimit];
                if (!open && line.kind != kConsolePrint) continue;
                // Existing entries of out are reused so their string buffers survive between
                // frames; the resize after the lock drops any extra entries.
                if (out.size() <= count) out.emplace_back();
                out[count].text.assign(Fitting(line.text, width));
                out[count].kind = line.kind;
                out[count].alpha = alpha;
                ++count;
            }
        }
    }
    out.resize(count);
}

// Nothing is drawn outside dev_mode. The editor is drawn first and the lines over it, the newest
// directly above the prompt.
void Console_Render() {
    if (!g_config.dev_mode) return;
    const ConsoleRect prompt = PromptRect();
    if (g_editor.open) DrawEditor(prompt);
    Console_ShownLines(g_shown, prompt.width);
    float y = prompt.y;
    for (const ConsoleShownLine& line : g_shown) {
        y -= kConsoleLineHeight;
        Console_DrawText(KindColor(line.kind, line.alpha), line.text, prompt.x, y);
    }
}

// A missing or empty file leaves history empty. Lines go through Console_AddHistory, so they are
// trimmed, empty lines are skipped and a repeated line is stored once.
void Console_LoadHistory() {
    g_editor.history.clear();
    g_editor.historyIndex = 0;
    int32_t size = 0;
    const FileData data = LoadFile(kHistoryFile, &size, false);
    if (!data || size <= 0) return;
    for (std::string line : SplitString(std::string(data.get(), static_cast<std::size_t>(size)), "\n")) {
        TrimLeft(kBlanks, line);
        TrimRight(kBlanks, line);
        if (!line.empty()) Console_AddHistory(line);
    }
}

// Nothing is written when history is empty or there is no writable container; each entry is
// followed by a newline.
void Console_SaveHistory() {
    const FileSystemContainer* writable = GetWritableContainer();
    if (g_editor.history.empty() || !writable) return;
    std::string text;
    for (const std::string& entry : g_editor.history) text.append(entry).append("\n");
    writable->Save(kHistoryFile, text.data(), text.size(), true, false, false);
}

const ConsoleEditor& Console_Editor() { return g_editor; }

// Line numbers restart from zero, so the old texts left in the ring can no longer be reached. The
// editor is replaced with a default one.
void Console_Reset() {
    {
        const std::lock_guard lock(g_output.mutex);
        g_output.printed = g_output.cleared = g_output.seen = 0;
        g_output.open = false;
        g_output.fading = true;
        g_output.fadeTimer = 0.0f;
        g_output.fadeAlpha = 1.0f;
    }
    g_editor = ConsoleEditor{};
}
