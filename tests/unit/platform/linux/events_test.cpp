/*
 * Tests how SDL events become the engine's input events and how the pump hands them to the app.
 * TranslateSdlEvent turns one SDL_Event into a TranslatedEvent: up to input_count InputEvents,
 * plus optional window-state changes (active, minimised, pointer_inside, close_origin, capture).
 * An EventMemory passed from call to call carries what earlier events left behind, such as the
 * code a held key went down with and the last press for double clicks. The EventTranslation tests
 * check translation alone on hand-built events. The pump tests drive PumpOneEvent through the
 * globals g_app, g_input and g_config, and restore config defaults afterwards so later tests start
 * clean.
 */
#include "platform/linux/events.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <vector>

#include "app/velk_main.h"
#include "core/config.h"
#include "core/input.h"
#include "fixtures/engine_frame.h"
#include "platform/linux/signals.h"
#include "platform/linux/window.h"
#include "script/lua_base.h"

namespace {

// Only the fields translation reads are set; the rest stay zero from value-initialisation. mod
// defaults to no modifiers, so NumLock is off unless a test passes KMOD_NUM.
SDL_Event Key(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, bool repeat = false, Uint16 mod = KMOD_NONE) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    event.key.repeat = repeat ? 1 : 0;
    return event;
}

// The timestamp and position are what the double-click tests vary; the defaults 3, 4 and 0 suit
// single presses.
SDL_Event Button(Uint32 type, Uint8 button, int x = 3, int y = 4, Uint32 timeMs = 0) {
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    event.button.clicks = 1;  // SDL's own count is not what decides
    event.button.x = x;
    event.button.y = y;
    event.button.timestamp = timeMs;
    return event;
}

// One event on its own, with nothing pressed before it.
TranslatedEvent Translate(const SDL_Event& event) {
    // A fresh memory on each call, so no held key or earlier click can change the result.
    EventMemory memory;
    return TranslateSdlEvent(event, memory);
}

// SDL_MOUSEWHEEL_FLIPPED can be passed to check that the sign of y is inverted.
SDL_Event Wheel(int x, int y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.x = x;
    event.wheel.y = y;
    event.wheel.direction = direction;
    return event;
}

SDL_Event Text(const char* utf8) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // Copying stops one byte short of the zeroed buffer, so the text always keeps a terminator
    // even when utf8 is too long.
    std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
    return event;
}

// Only the sub-event is set; Push fills in the window ID for events that go through SDL's queue.
SDL_Event Window(Uint8 what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    return event;
}

std::vector<InputEvent> Inputs(const TranslatedEvent& out) {
    // Only the first input_count entries count; anything past them in the inputs array is ignored.
    return {out.inputs.begin(), out.inputs.begin() + out.input_count};
}

bool Same(const InputEvent& a, const InputEvent& b) {
    // The braced InputEvents in these tests list the same five fields in the order type, value, x,
    // y, repeat.
    return a.type == b.type && a.value == b.value && a.x == b.x && a.y == b.y && a.repeat == b.repeat;
}

// The single input event an SDL event becomes (type 0 when none).
InputEvent Only(const SDL_Event& event) {
    const std::vector<InputEvent> inputs = Inputs(Translate(event));
    // More than one input from one event fails the test, though the first is still returned.
    EXPECT_LE(inputs.size(), 1u);
    return inputs.empty() ? InputEvent{} : inputs[0];
}

// Left and right modifiers share one code, and a letter follows the keycode the layout reports
// rather than the key's position; a key with no letter or digit keycode falls back to its
// scancode.
TEST(EventTranslation, KeysBecomeWindowsVirtualKeys) {
    const struct {
        SDL_Scancode scancode;
        SDL_Keycode sym;
        int code;
    } cases[] = {
        {SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 16}, {SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 16},
        {SDL_SCANCODE_LCTRL, SDLK_LCTRL, 17},   {SDL_SCANCODE_RCTRL, SDLK_RCTRL, 17},
        {SDL_SCANCODE_LALT, SDLK_LALT, 18},     {SDL_SCANCODE_RALT, SDLK_RALT, 18},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 13}, {SDL_SCANCODE_RETURN, SDLK_RETURN, 13},
        {SDL_SCANCODE_Q, SDLK_a, 65},  // a French layout: the key says "a"
        {SDL_SCANCODE_A, SDLK_q, 81},
        {SDL_SCANCODE_Z, SDLK_z, 90},
        {SDL_SCANCODE_1, SDLK_AMPERSAND, 49},  // no digit keycode: by position
        {SDL_SCANCODE_0, SDLK_0, 48},
        {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, 192}, {SDL_SCANCODE_GRAVE, SDLK_CARET, 192},
        {SDL_SCANCODE_SEMICOLON, SDLK_m, 77},  // a letter keycode wins over the position
        {SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, 220}, {SDL_SCANCODE_MINUS, SDLK_MINUS, 189},
        {SDL_SCANCODE_F1, SDLK_F1, 112}, {SDL_SCANCODE_F10, SDLK_F10, 121}, {SDL_SCANCODE_F12, SDLK_F12, 123},
        {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 27},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, 37}, {SDL_SCANCODE_DELETE, SDLK_DELETE, 46},
    };
    for (const auto& c : cases) {
        // Each key is checked going down and up; both carry the same code, and repeat stays false
        // since Key's default is used.
        EXPECT_TRUE(Same(Only(Key(SDL_KEYDOWN, c.scancode, c.sym)), {kInputKeyDown, c.code, 0, 0, false}))
            << SDL_GetScancodeName(c.scancode);
        EXPECT_TRUE(Same(Only(Key(SDL_KEYUP, c.scancode, c.sym)), {kInputKeyUp, c.code, 0, 0, false}))
            << SDL_GetScancodeName(c.scancode);
    }
}

// The keypad follows NumLock, down and up alike; the keys around it do not.
TEST(EventTranslation, KeypadGivesDigitsWithNumLockAndNavigationWithout) {
    // numLockOn is the expected code with KMOD_NUM set, numLockOff without it; rows where the two
    // are equal are keys NumLock must leave alone.
    const struct {
        SDL_Scancode scancode;
        SDL_Keycode sym;
        int numLockOn, numLockOff;
    } cases[] = {
        {SDL_SCANCODE_KP_0, SDLK_KP_0, 96, 45},      {SDL_SCANCODE_KP_1, SDLK_KP_1, 97, 35},
        {SDL_SCANCODE_KP_2, SDLK_KP_2, 98, 40},      {SDL_SCANCODE_KP_3, SDLK_KP_3, 99, 34},
        {SDL_SCANCODE_KP_4, SDLK_KP_4, 100, 37},     {SDL_SCANCODE_KP_5, SDLK_KP_5, 101, 12},
        {SDL_SCANCODE_KP_6, SDLK_KP_6, 102, 39},     {SDL_SCANCODE_KP_7, SDLK_KP_7, 103, 36},
        {SDL_SCANCODE_KP_8, SDLK_KP_8, 104, 38},     {SDL_SCANCODE_KP_9, SDLK_KP_9, 105, 33},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 110, 46},
        // X reports the keypad's navigation keysym for a digit key with NumLock off.
        {SDL_SCANCODE_KP_8, SDLK_UP, 104, 38},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 13, 13},  {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 107, 107},
        {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, 111, 111}, {SDL_SCANCODE_HOME, SDLK_HOME, 36, 36},
        {SDL_SCANCODE_1, SDLK_1, 49, 49},
    };
    for (const auto& c : cases)
        for (const bool numLock : {true, false}) {
            // Other modifiers beside NumLock change nothing.
            const Uint16 mod = numLock ? KMOD_NUM | KMOD_CAPS : KMOD_CAPS;
            const int code = numLock ? c.numLockOn : c.numLockOff;
            // Each key is sent down and up with a fresh memory, so the code comes from the current
            // modifiers alone.
            EXPECT_TRUE(Same(Only(Key(SDL_KEYDOWN, c.scancode, c.sym, false, mod)), {kInputKeyDown, code, 0, 0, false}))
                << SDL_GetScancodeName(c.scancode) << " NumLock " << numLock;
            EXPECT_TRUE(Same(Only(Key(SDL_KEYUP, c.scancode, c.sym, false, mod)), {kInputKeyUp, code, 0, 0, false}))
                << SDL_GetScancodeName(c.scancode) << " NumLock " << numLock;
        }
}

// NumLock struck while a keypad key is held: the release matches the press, so the key
// does not stay down under one code while the other is let go.
TEST(EventTranslation, AKeyIsReleasedUnderTheCodeItWentDownWith) {
    // One memory is shared by all six calls, so each result depends on the calls before it.
    EventMemory memory;
    const auto code = [&memory](Uint32 type, Uint16 mod) {
        const TranslatedEvent out = TranslateSdlEvent(Key(type, SDL_SCANCODE_KP_8, SDLK_KP_8, false, mod), memory);
        return out.input_count == 1 ? out.inputs[0].value : 0;
    };
    // KP_8 going down with NumLock off gives 38, its navigation code.
    EXPECT_EQ(code(SDL_KEYDOWN, KMOD_NONE), 38);
    // The release comes with NumLock now on, yet still gives 38, the code it went down with, not
    // 104.
    EXPECT_EQ(code(SDL_KEYUP, KMOD_NUM), 38);
    EXPECT_EQ(code(SDL_KEYDOWN, KMOD_NUM), 104);
    // While the key is held its code stays 104 even though NumLock is off again.
    EXPECT_EQ(code(SDL_KEYDOWN, KMOD_NONE), 104) << "an auto-repeat after the change";
    EXPECT_EQ(code(SDL_KEYUP, KMOD_NONE), 104);
    // The previous release cleared the held key, so this one has no recorded press and falls back
    // to the current modifiers: NumLock off gives 38.
    EXPECT_EQ(code(SDL_KEYUP, KMOD_NONE), 38) << "a release never seen going down";
}

TEST(EventTranslation, RepeatFlagAndUnknownKeys) {
    EXPECT_TRUE(Same(Only(Key(SDL_KEYDOWN, SDL_SCANCODE_LALT, SDLK_LALT, true)), {kInputKeyDown, 18, 0, 0, true}));
    EXPECT_FALSE(Only(Key(SDL_KEYUP, SDL_SCANCODE_X, SDLK_x, true)).repeat) << "a key-up never repeats";
    // Mute has no code, so no input is produced and Only returns a zero type.
    EXPECT_EQ(Only(Key(SDL_KEYDOWN, SDL_SCANCODE_MUTE, SDLK_MUTE)).type, 0);
}

// Each code point from 0 to 255 becomes one character event; larger or malformed code points
// produce nothing, and decoding goes on at the next byte, as "\xC3z" still yields 'z'.
TEST(EventTranslation, TextUpToCodePoint255) {
    const struct {
        const char* utf8;
        std::vector<int> characters;
    } cases[] = {
        {"a", {'a'}},
        {"\xC3\xA9", {0xE9}},                  // e acute
        {"\xC3\xBF", {0xFF}},                  // 255 is kept
        {"\xC4\x80", {}},                      // 256 is not
        {"\xE2\x82\xAC", {}},                  // euro sign
        {"\xF4\x80\x81\x81", {}},              // U+100041: its low 16 bits would read as "A"
        {"x\xC3\xA9y", {'x', 0xE9, 'y'}},
        {"\xC3z", {'z'}},                      // a broken sequence is skipped
        {"\xC1\x81", {}},                      // overlong "A"
    };
    for (const auto& c : cases) {
        // got collects the values in order, so both which characters and their order are compared.
        std::vector<int> got;
        for (const InputEvent& input : Inputs(Translate(Text(c.utf8)))) {
            EXPECT_EQ(input.type, kInputCharacter);
            got.push_back(input.value);
        }
        EXPECT_EQ(got, c.characters) << c.utf8;
    }
}

TEST(EventTranslation, WheelUpDownAndSideways) {
    EXPECT_EQ(Only(Wheel(0, 1)).type, kInputWheelUp);
    EXPECT_EQ(Only(Wheel(0, -2)).type, kInputWheelDown);
    EXPECT_EQ(Only(Wheel(0, 0)).type, kInputWheelDown) << "a zero delta counts as down";
    // Flipped direction inverts the sign, so y = 1 counts as down.
    EXPECT_EQ(Only(Wheel(0, 1, SDL_MOUSEWHEEL_FLIPPED)).type, kInputWheelDown);
    EXPECT_EQ(Only(Wheel(3, 0)).type, 0) << "the horizontal wheel is ignored";
    EXPECT_TRUE(Same(Only(Wheel(0, 1)), {kInputWheelUp, 0, 0, 0, false}));
}

// Five button events 50 ms apart at one spot, fed through one memory.
TEST(EventTranslation, DoubleClickGivesDownUpUp) {
    EventMemory memory;
    std::vector<InputEvent> queued;
    for (const SDL_Event& event :
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 4, 1000), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 3, 4, 1050),
          Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 4, 1100), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 3, 4, 1150),
          Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 3, 4, 1200)})
        for (const InputEvent& input : Inputs(TranslateSdlEvent(event, memory))) queued.push_back(input);
    // Five events give four inputs: the second press, 100 ms after the first, is dropped, while
    // its release still comes through as a second button-up.
    ASSERT_EQ(queued.size(), 4u);
    EXPECT_TRUE(Same(queued[0], {kInputButtonDown, 1, 3, 4, false}));
    EXPECT_TRUE(Same(queued[1], {kInputButtonUp, 1, 3, 4, false}));
    EXPECT_TRUE(Same(queued[2], {kInputButtonUp, 1, 3, 4, false}));
    EXPECT_TRUE(Same(queued[3], {kInputButtonDown, 1, 3, 4, false})) << "a third press is a press again";
}

// The second of two presses is dropped only within the 4 x 4 rectangle and the time.
TEST(EventTranslation, DoubleClickNeedsTheSameSpotButtonAndTime) {
    const struct {
        const char* name;
        Uint8 secondButton;
        int dx, dy;
        Uint32 delayMs;
        bool doubleClick;
    } cases[] = {
        {"same pixel", SDL_BUTTON_LEFT, 0, 0, 80, true},
        {"3 px apart", SDL_BUTTON_LEFT, 3, -3, 80, true},
        {"4 px apart", SDL_BUTTON_LEFT, 4, 0, 80, false},
        {"10 px apart", SDL_BUTTON_LEFT, 0, 10, 80, false},
        {"30 px apart", SDL_BUTTON_LEFT, 30, 0, 80, false},
        {"too late", SDL_BUTTON_LEFT, 0, 0, kDoubleClickTimeMs, false},
        {"other button", SDL_BUTTON_RIGHT, 0, 0, 80, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EventMemory memory;
        // Near the top of the millisecond clock, so a wrap between the presses is covered.
        const Uint32 first = 0xFFFFFFF0u;
        // The first press always gives exactly one input, since the memory is fresh.
        EXPECT_EQ(TranslateSdlEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 60, first), memory).input_count, 1);
        TranslateSdlEvent(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 60, first + 40), memory);
        const TranslatedEvent second =
            TranslateSdlEvent(Button(SDL_MOUSEBUTTONDOWN, c.secondButton, 100 + c.dx, 60 + c.dy, first + c.delayMs), memory);
        // A double click drops the second press entirely; every other case gives an ordinary
        // press.
        EXPECT_EQ(second.input_count, c.doubleClick ? 0 : 1);
    }
}

TEST(EventTranslation, ButtonsCaptureTheMouseWhileHeld) {
    const struct {
        Uint8 sdl;
        int value;
    } buttons[] = {{SDL_BUTTON_LEFT, 1}, {SDL_BUTTON_RIGHT, 2}, {SDL_BUTTON_MIDDLE, 3}};
    for (const auto& b : buttons) {
        // Coordinates -5 and 70000 come through unchanged, with no clamping to any window size.
        const TranslatedEvent down = Translate(Button(SDL_MOUSEBUTTONDOWN, b.sdl, -5, 70000));
        ASSERT_EQ(down.input_count, 1);
        EXPECT_TRUE(Same(down.inputs[0], {kInputButtonDown, b.value, -5, 70000, false}));
        EXPECT_EQ(down.capture, MouseCapture::Begin);
        // Translate uses a fresh memory, so this release stands alone; it still ends the capture.
        const TranslatedEvent up = Translate(Button(SDL_MOUSEBUTTONUP, b.sdl));
        EXPECT_EQ(up.inputs[0].value, b.value);
        EXPECT_EQ(up.capture, MouseCapture::End);
    }
    // Buttons other than the three mapped ones produce no input.
    EXPECT_EQ(Translate(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1)).input_count, 0);
}

// Each window event sets only the optional fields it concerns; FOCUS_LOST leaves pointer_inside
// empty and MOVED leaves minimised empty. A window close and SDL_QUIT differ only in close_origin.
TEST(EventTranslation, MotionFocusMinimiseAndClose) {
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 12;
    motion.motion.y = 34;
    EXPECT_TRUE(Same(Only(motion), {kInputMouseMove, 0, 12, 34, false}));

    EXPECT_EQ(Translate(Window(SDL_WINDOWEVENT_FOCUS_LOST)).active, false);
    EXPECT_EQ(Translate(Window(SDL_WINDOWEVENT_FOCUS_GAINED)).active, true);
    EXPECT_EQ(Translate(Window(SDL_WINDOWEVENT_MINIMIZED)).minimised, true);
    EXPECT_EQ(Translate(Window(SDL_WINDOWEVENT_RESTORED)).minimised, false);
    EXPECT_FALSE(Translate(Window(SDL_WINDOWEVENT_MOVED)).minimised.has_value());
    EXPECT_EQ(Translate(Window(SDL_WINDOWEVENT_CLOSE)).close_origin, kCloseOriginWindow);
    EXPECT_EQ(Translate(Window(SDL_WINDOWEVENT_ENTER)).pointer_inside, true);
    EXPECT_EQ(Translate(Window(SDL_WINDOWEVENT_LEAVE)).pointer_inside, false);
    EXPECT_FALSE(Translate(Window(SDL_WINDOWEVENT_FOCUS_LOST)).pointer_inside.has_value());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    EXPECT_EQ(Translate(quit).close_origin, kCloseOriginSession);
}

// confirm_exit is turned on to show that a close signal quits without asking.
TEST(EventPump, CloseSignalIsASessionEndThatQuitsEvenWithConfirmExit) {
    InitConfigDefaults();
    g_config.confirm_exit = true;
    g_app = AppState{};
    InstallAppEventSink();
    InstallCloseSignalHandlers();
    // Nothing is pending before the first signal, so any Quit that follows comes from a signal.
    EXPECT_EQ(PumpOneEvent(), PumpResult::Idle);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // Cleared on each round, so the origin checked after the pump is set by this signal alone.
        g_app.close_origin = 0;
        std::raise(signal);
        EXPECT_EQ(PumpOneEvent(), PumpResult::Quit) << signal;
        EXPECT_EQ(g_app.close_origin, kCloseOriginSession);
        EXPECT_EQ(PumpOneEvent(), PumpResult::Idle) << "one signal, one close";
    }
    // g_config is global; restoring defaults keeps confirm_exit from leaking into later tests.
    InitConfigDefaults();
}

}  // namespace

namespace {

// Events through SDL's own queue, on a real (dummy-driver) window.
class EventPumpOnWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Globals are reset before the window exists, so its creation starts from default state.
        InitConfigDefaults();
        g_app = AppState{};
        g_input = InputState{};
        InstallAppEventSink();
        ASSERT_NE(CreateAppWindow(MainWindowSettings()), nullptr);
        // Window creation queues events of its own; draining them and clearing the queue means
        // each test sees only the events it pushes.
        DrainPending();
        g_input.write_queue.clear();
    }
    void TearDown() override {
        CloseAppWindow();
        InitConfigDefaults();
    }
    // SDL's poll sentinel makes a poll report "nothing" once per sweep of the queue, so
    // idle counts only when the queue is empty too.
    static PumpResult DrainPending() {
        // Bounded at 1000 pumps so a queue that never empties still ends the loop, reporting
        // Handled.
        for (int i = 0; i < 1000; ++i) {
            const PumpResult result = PumpOneEvent();
            if (result == PumpResult::Quit) return result;
            if (result == PumpResult::Idle && !SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return result;
        }
        return PumpResult::Handled;
    }
    static void Push(SDL_Event event) {
        // The ID is written through the window member of the event union; a failed push fails the
        // current test.
        event.window.windowID = SDL_GetWindowID(GetAppWindow());
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }
};

TEST_F(EventPumpOnWindow, InputIsQueuedAndFocusFollowsTheWindow) {
    // F12 with repeat set comes out as code 123 with repeat kept.
    Push(Key(SDL_KEYDOWN, SDL_SCANCODE_F12, SDLK_F12, true));
    Push(Window(SDL_WINDOWEVENT_FOCUS_LOST));
    Push(Window(SDL_WINDOWEVENT_MINIMIZED));
    // The two window events add nothing to the input queue; they change only g_app.
    EXPECT_EQ(DrainPending(), PumpResult::Idle);
    ASSERT_EQ(g_input.write_queue.size(), 1u);
    EXPECT_TRUE(Same(g_input.write_queue[0], {kInputKeyDown, 123, 0, 0, true}));
    EXPECT_FALSE(g_app.active);
    EXPECT_TRUE(g_app.minimised);
}

// Whatever the server says of the pointer's position, the window's own enter and leave
// events decide; a new window starts with the pointer outside.
TEST_F(EventPumpOnWindow, OverWindowFollowsEnterAndLeave) {
    EXPECT_FALSE(IsMouseInWindow());
    for (const bool inside : {true, false, true}) {
        Push(Window(inside ? SDL_WINDOWEVENT_ENTER : SDL_WINDOWEVENT_LEAVE));
        DrainPending();
        EXPECT_EQ(IsMouseInWindow(), inside);
        // Swapping moves the queued events to the side that ProcessInputEvents reads, whose result
        // is expected to follow the pointer.
        SwapInputQueues();
        EXPECT_EQ(ProcessInputEvents(), inside);
        EXPECT_EQ(g_input.mouse.over_window, inside);
    }
    // In full screen the pointer counts as inside whatever enter and leave said; full screen is
    // switched off again before the window is recreated.
    SetFullScreen(true);
    EXPECT_TRUE(IsMouseInWindow()) << "full screen";
    SetFullScreen(false);
    CloseAppWindow();
    ASSERT_NE(CreateAppWindow(MainWindowSettings()), nullptr);
    EXPECT_FALSE(IsMouseInWindow()) << "a new window";
}

TEST_F(EventPumpOnWindow, CloseButtonQuitsUnlessTheScriptTakesIt) {
    Push(Window(SDL_WINDOWEVENT_CLOSE));
    // With default config the close button quits at once.
    EXPECT_EQ(DrainPending(), PumpResult::Quit);
    EXPECT_EQ(g_app.close_origin, kCloseOriginWindow);

    // The engine frame fixture supplies the Lua state the script below runs in.
    StartEngineFrameTest();
    g_config.confirm_exit = true;
    // The script defines exit() to count its calls in the global asked.
    ASSERT_EQ(luaL_dostring(LuaGetState(), "asked = 0 function exit() asked = asked + 1 end"), 0);
    Push(Window(SDL_WINDOWEVENT_CLOSE));
    EXPECT_EQ(DrainPending(), PumpResult::Idle) << "the window stays open";
    // Although the window stays open, the close is still recorded as coming from the window.
    EXPECT_EQ(g_app.close_origin, kCloseOriginWindow);
    lua_getglobal(LuaGetState(), "asked");
    // The script's exit() ran exactly once for the one close.
    EXPECT_EQ(lua_tointeger(LuaGetState(), -1), 1);
    lua_pop(LuaGetState(), 1);
    SDL_Event quit{};
    quit.type = SDL_QUIT;  // the session ends: no question
    Push(quit);
    EXPECT_EQ(DrainPending(), PumpResult::Quit);
    // Ends the fixture started above; TearDown then closes the window.
    EndEngineFrameTest();
}

}  // namespace
