/*
 * The platform queues window events into write_queue, with coordinates mapped from window pixels
 * to virtual pixels at queue time. Once per frame, SwapInputQueues makes them the read queue, and
 * ProcessInputEvents clears the last frame's one-shot state (pressed and released keys, clicks,
 * ups, wheel, typed text) before applying each event to g_input. Touch events with value 2 consume
 * the following event as the second finger. The last event that carries a position sets the mouse
 * position. KeyCodeFromName resolves names through a table sorted once and searched by binary
 * search.
 */
#include "core/input.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "platform/linux/key_codes.h"
#include "platform/linux/window.h"

InputState g_input;

namespace {

struct KeyName {
    std::string_view name;
    int code;
};

// Matching is exact and byte-wise, so multi-character names must be written here as the callers
// spell them. "F1" finds nothing where "f1" does, and a name listed twice would make the lookup
// ambiguous.
constexpr KeyName kKeyNameList[] = {
    {"backspace", kVkBackspace}, {"tab", kVkTab}, {"ncenter", kVkClear}, {"enter", kVkEnter},
    {"shift", kVkShift}, {"lshift", kVkLeftShift}, {"rshift", kVkRightShift},
    {"ctrl", kVkCtrl}, {"lctrl", kVkLeftCtrl}, {"rctrl", kVkRightCtrl},
    {"alt", kVkAlt}, {"lalt", kVkLeftAlt}, {"ralt", kVkRightAlt},
    {"pause", kVkPause}, {"capslock", kVkCapsLock}, {"esc", kVkEscape},
    {"space", kVkSpace}, {"pageup", kVkPageUp}, {"pagedn", kVkPageDown}, {"end", kVkEnd}, {"home", kVkHome},
    {"left", kVkLeft}, {"up", kVkUp}, {"right", kVkRight}, {"down", kVkDown},
    {"print", kVkPrint}, {"ins", kVkInsert}, {"del", kVkDelete},
    {"n0", kVkNumpad0}, {"n1", kVkNumpad0 + 1}, {"n2", kVkNumpad0 + 2}, {"n3", kVkNumpad0 + 3},
    {"n4", kVkNumpad0 + 4}, {"n5", kVkNumpad0 + 5}, {"n6", kVkNumpad0 + 6}, {"n7", kVkNumpad0 + 7},
    {"n8", kVkNumpad0 + 8}, {"n9", kVkNumpad0 + 9},
    {"nasterisk", kVkMultiply}, {"nplus", kVkAdd}, {"nenter", kVkSeparator}, {"nminus", kVkSubtract},
    {"ndel", kVkDecimal}, {"nslash", kVkDivide},
    {"f1", kVkF1}, {"f2", kVkF1 + 1}, {"f3", kVkF1 + 2}, {"f4", kVkF1 + 3}, {"f5", kVkF1 + 4},
    {"f6", kVkF1 + 5}, {"f7", kVkF1 + 6}, {"f8", kVkF1 + 7}, {"f9", kVkF1 + 8}, {"f10", kVkF1 + 9},
    {"f11", kVkF1 + 10}, {"f12", kVkF1 + 11},
    {"colon", kVkSemicolon}, {"tilde", kVkBackQuote}, {"backslash", kVkBackslash},
    {"android_back", kVkAndroidBack}, {"android_menu", kVkAndroidMenu},
};

// Sorted once (byte-wise, as string_view compares) so lookups are a binary search.
const auto& SortedKeyNames() {
    // The lambda runs once, on first use, under the language's static initialization guarantee.
    static const auto sorted = [] {
        std::array<KeyName, std::size(kKeyNameList)> names{};
        std::copy(std::begin(kKeyNameList), std::end(kKeyNameList), names.begin());
        std::sort(names.begin(), names.end(), [](const KeyName& a, const KeyName& b) { return a.name < b.name; });
        return names;
    }();
    return sorted;
}

// Each entry needs a case in Button, since callers here dereference its result without a check.
constexpr int kMouseButtons[] = {kMouseLeft, kMouseRight, kMouseMiddle};

// Key values index the 256-entry tables in KeyTables, so anything outside 0 to 255 is dropped.
bool IsKeyCode(int value) { return value >= 0 && value < 256; }

MouseButtonState* Button(int value) {
    switch (value) {
        case kMouseLeft: return &g_input.mouse.left;
        case kMouseRight: return &g_input.mouse.right;
        case kMouseMiddle: return &g_input.mouse.middle;
        default: return nullptr;
    }
}

void ClearButtonFlags() {
    for (const int value : kMouseButtons) {
        MouseButtonState& button = *Button(value);
        // A button released in the last frame loses down now. Example: down and up in frame 1
        // leave click, down and up true; at the start of frame 2 down, click and up are all
        // cleared.
        if (button.up) button.down = false;
        button.click = false;
        button.up = false;
    }
    g_input.mouse.wheel_up = false;
    g_input.mouse.wheel_down = false;
}

void AppendTypedCharacter(int code) {
    // Control codes below 32 and values above 255 are dropped, as is input past 40 characters. The
    // terminator always fits because the array holds one element more than the limit.
    if (code < 32 || code > 255 || g_input.typed_length >= kTypedTextLimit) return;
    g_input.typed[g_input.typed_length++] = static_cast<char>(code);
    g_input.typed[g_input.typed_length] = '\0';
}

// The second finger of a two-finger event travels as the event right after it; that
// partner is consumed with it (applied on its own it would pair with whatever follows).
PinchPoints PairWithNext(std::size_t index) {
    const InputEvent& first = g_input.read_queue[index];
    const InputEvent* second = GetInputEvent(index + 1);
    // Without a partner, both fingers take the first event's point.
    if (!second) second = &first;
    return {static_cast<float>(first.x), static_cast<float>(first.y), static_cast<float>(second->x),
            static_cast<float>(second->y)};
}

void EndPinch(const PinchPoints& points) {
    TouchState& touch = g_input.touch;
    // Moves the last points into previous, so pinch_previous and pinch_current hold the final
    // step.
    touch.pinch_previous = touch.pinch_current;
    touch.pinch_current = points;
    touch.pinching = false;
}

// Each returns how many events it used: 2 when a partner was paired.
std::size_t Paired(std::size_t index) { return GetInputEvent(index + 1) ? 2 : 1; }

std::size_t ApplyTouchBegin(std::size_t index) {
    const InputEvent& event = g_input.read_queue[index];
    MouseButtonState& left = g_input.mouse.left;
    TouchState& touch = g_input.touch;
    // Value 1 acts as a left press. Any other value releases left, and value 2 also starts a pinch
    // from this event and the next.
    if (event.value == 1) {
        left.click = left.down = true;
        touch.pinching = touch.double_tap = false;
        return 1;
    }
    left.up = true;
    left.down = false;
    // Values other than 1 and 2 only release the left button.
    if (event.value != 2) return 1;
    touch.pinching = true;
    touch.pinch_start = touch.pinch_previous = touch.pinch_current = PairWithNext(index);
    return Paired(index);
}

std::size_t ApplyTouchMove(std::size_t index) {
    TouchState& touch = g_input.touch;
    // A move with value 2 updates the pinch. Any other move ends an active pinch with all-zero
    // points.
    if (g_input.read_queue[index].value == 2) {
        touch.pinch_previous = touch.pinch_current;
        touch.pinch_current = PairWithNext(index);
        return Paired(index);
    }
    if (touch.pinching) EndPinch({});
    return 1;
}

std::size_t ApplyTouchEnd(std::size_t index) {
    // Values above 1 end the pinch with the paired points and leave the left button untouched.
    if (g_input.read_queue[index].value > 1) {
        EndPinch(PairWithNext(index));
        return Paired(index);
    }
    g_input.mouse.left.up = true;
    g_input.mouse.left.down = false;
    if (g_input.touch.pinching) EndPinch({});
    return 1;
}

void ApplyButton(const InputEvent& event) {
    MouseButtonState* button = Button(event.value);
    if (!button) return;
    if (event.type == kInputButtonDown) {
        button->click = button->down = true;
        return;
    }
    button->up = true;
    // A press and release within one frame keeps down until the next frame.
    if (!button->click) button->down = false;
}

void ApplyKey(const InputEvent& event) {
    if (!IsKeyCode(event.value)) return;
    KeyTables& keys = g_input.keys;
    if (event.type == kInputKeyDown) {
        // Pressed records 3 for a repeat and 2 otherwise, while down holds 4 until a key-up sets
        // it to 0 and released to 1.
        keys.pressed[event.value] = event.repeat ? kKeyRepeated : kKeyPressed;
        keys.down[event.value] = kKeyHeld;
    } else {
        keys.released[event.value] = kKeyReleased;
        keys.down[event.value] = 0;
    }
}

bool CarriesPosition(int type) {
    // Every type at or above kInputMouseMove counts, so the order of the type constants decides
    // which events set the position.
    return type == kInputButtonDown || type == kInputButtonUp || type >= kInputMouseMove;
}

std::size_t ApplyEvent(std::size_t index) {
    const InputEvent& event = g_input.read_queue[index];
    switch (event.type) {
        case kInputKeyDown:
        case kInputKeyUp: ApplyKey(event); break;
        case kInputCharacter: AppendTypedCharacter(event.value); break;
        case kInputButtonDown:
        case kInputButtonUp: ApplyButton(event); break;
        case kInputWheelUp: g_input.mouse.wheel_up = true; break;
        case kInputWheelDown: g_input.mouse.wheel_down = true; break;
        case kInputTouchBegin: return ApplyTouchBegin(index);
        case kInputTouchMove: return ApplyTouchMove(index);
        case kInputTouchEnd: return ApplyTouchEnd(index);
        default: break;
    }
    return 1;
}

// A degenerate mapping (no renderer yet) passes pixels through instead of dividing by 0.
int ToVirtual(int pixel, float offset, float scale) {
    // Example: pixel 612, offset 100 and scale 0.5 give 1024. The clamp keeps the float-to-int
    // conversion in range.
    const float value = scale > 0 ? (pixel - offset) / scale : static_cast<float>(pixel);
    return static_cast<int>(std::clamp(value, -1e9f, 1e9f));
}

void ParkCursor() {
    MouseState& mouse = g_input.mouse;
    const InputViewport& view = g_input.viewport;
    // Applies the inverse of ToVirtual to warp. Example: work_width 1024, scale_x 0.5 and offset_x
    // 100 put the cursor at window x 612.
    mouse.x = view.work_width;
    mouse.y = view.work_height;
    WarpMouseInWindow(static_cast<int>(mouse.x * view.scale_x + view.offset_x),
                      static_cast<int>(mouse.y * view.scale_y + view.offset_y));
}

}  // namespace

void QueueInputEvent(int type, int value, int x, int y, bool repeat) {
    // The viewport is read here, so events already queued keep their old mapping after
    // SetInputViewport.
    if (!g_input.enabled) return;
    const InputViewport& view = g_input.viewport;
    g_input.write_queue.push_back(
        {type, value, ToVirtual(x, view.offset_x, view.scale_x), ToVirtual(y, view.offset_y, view.scale_y), repeat});
}

void SetInputViewport(const InputViewport& viewport) { g_input.viewport = viewport; }

void SwapInputQueues() {
    // Swapping hands the emptied old read buffer to the writer, which reuses its capacity. Events
    // queued from now on belong to the next frame.
    g_input.read_queue.clear();
    std::swap(g_input.read_queue, g_input.write_queue);
}

const InputEvent* GetInputEvent(std::size_t index) {
    return index < g_input.read_queue.size() ? &g_input.read_queue[index] : nullptr;
}

std::size_t InputEventCount() { return g_input.read_queue.size(); }

bool ProcessInputEvents() {
    KeyTables& keys = g_input.keys;
    keys.pressed.fill(0);
    keys.released.fill(0);
    g_input.typed_length = 0;
    g_input.typed[0] = '\0';
    ClearButtonFlags();

    const InputEvent* lastPosition = nullptr;
    for (std::size_t i = 0; i < g_input.read_queue.size();) {
        // The inner loop steps over every event ApplyEvent used, so a paired partner is never
        // applied on its own. Its position still counts, and the pointer stays valid because
        // read_queue is not resized during the loop.
        for (const std::size_t end = i + ApplyEvent(i); i < end; ++i)
            if (CarriesPosition(g_input.read_queue[i].type)) lastPosition = &g_input.read_queue[i];
    }
    MouseState& mouse = g_input.mouse;
    if (lastPosition) {
        // The offsets are added after the virtual mapping, in virtual pixels.
        mouse.x = static_cast<float>(lastPosition->x) + mouse.offset_x;
        mouse.y = static_cast<float>(lastPosition->y) + mouse.offset_y;
    }
    // The cursor is parked only when the left button was neither held nor released this frame.
    if (mouse.block_out && !mouse.left.down && !mouse.left.up) ParkCursor();
    mouse.over_window = IsMouseInWindow();
    return mouse.over_window;
}

int KeyCodeFromName(const char* name) {
    if (!name || !*name) return kNoKey;
    const std::string_view text(name);
    // A single digit or uppercase letter is its own code, and a lowercase letter maps to its
    // uppercase code ("a" gives 65). Other single characters go through the table.
    if (text.size() == 1) {
        const char c = text[0];
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return c;
        if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    }
    const auto& names = SortedKeyNames();
    // The comparator takes the table entry first and the searched text second, which matches
    // lower_bound's contract. The equality check after it rejects near neighbours.
    const auto found = std::lower_bound(names.begin(), names.end(), text,
                                        [](const KeyName& entry, std::string_view key) { return entry.name < key; });
    return found != names.end() && found->name == text ? found->code : kNoKey;
}

void ResetInput() {
    g_input.keys = KeyTables{};
    g_input.typed_length = 0;
    g_input.typed[0] = '\0';
    // Only buttons and wheel flags are cleared; position, offsets, over_window and block_out stay,
    // unlike in InitMouseState.
    for (const int value : kMouseButtons) *Button(value) = MouseButtonState{};
    g_input.mouse.wheel_up = g_input.mouse.wheel_down = false;
    g_input.touch = TouchState{};
}

// Leaves the queues, mouse and touch state untouched.
void InitKeyTables() {
    g_input.keys = KeyTables{};
    g_input.typed_length = 0;
    g_input.typed[0] = '\0';
}

void InitMouseState() {
    g_input.mouse = MouseState{};
    g_input.touch = TouchState{};
}
