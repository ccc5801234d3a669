/*
 * Tests the translation of SDL input into the game's Windows-style input. VirtualKeyFromScancode
 * maps scancodes to virtual-key codes, AppendKeyEvents and AppendTextEvents append PlatformEvent
 * entries to a deque, ShiftStateFromMods maps modifier bits to shift flags, Latin1ToUtf8 converts
 * text for display, and JoystickAxisValue rescales axes. Key builds synthetic keyboard events and
 * Describe turns the resulting events into a compact string for comparison.
 */
#include <gtest/gtest.h>

#include "platform/sdl/KeyMap.h"

namespace dl2 {
namespace {

TEST(KeyMap, ScancodesGiveWindowsVirtualKeys) {
    struct Case {
        SDL_Scancode sc;
        uint32_t vk;
    };
    // Left and right modifiers share one code (both shifts give 16) and keypad Enter shares 13
    // with Return; unmapped scancodes give 0.
    const Case cases[] = {
        {SDL_SCANCODE_A, 65}, {SDL_SCANCODE_M, 77}, {SDL_SCANCODE_Z, 90},
        {SDL_SCANCODE_0, 48}, {SDL_SCANCODE_1, 49}, {SDL_SCANCODE_9, 57},
        {SDL_SCANCODE_LEFT, 37}, {SDL_SCANCODE_UP, 38}, {SDL_SCANCODE_RIGHT, 39}, {SDL_SCANCODE_DOWN, 40},
        {SDL_SCANCODE_F1, 112}, {SDL_SCANCODE_F5, 116}, {SDL_SCANCODE_F12, 123},
        {SDL_SCANCODE_KP_0, 96}, {SDL_SCANCODE_KP_1, 97}, {SDL_SCANCODE_KP_9, 105},
        {SDL_SCANCODE_KP_MULTIPLY, 106}, {SDL_SCANCODE_KP_PLUS, 107}, {SDL_SCANCODE_KP_MINUS, 109},
        {SDL_SCANCODE_KP_PERIOD, 110}, {SDL_SCANCODE_KP_DIVIDE, 111}, {SDL_SCANCODE_KP_ENTER, 13},
        {SDL_SCANCODE_RETURN, 13}, {SDL_SCANCODE_SPACE, 32}, {SDL_SCANCODE_ESCAPE, 27},
        {SDL_SCANCODE_BACKSPACE, 8}, {SDL_SCANCODE_TAB, 9},
        {SDL_SCANCODE_LSHIFT, 16}, {SDL_SCANCODE_RSHIFT, 16}, {SDL_SCANCODE_LCTRL, 17},
        {SDL_SCANCODE_RCTRL, 17}, {SDL_SCANCODE_LALT, 18}, {SDL_SCANCODE_RALT, 18},
        {SDL_SCANCODE_CAPSLOCK, 20}, {SDL_SCANCODE_PAGEUP, 33}, {SDL_SCANCODE_PAGEDOWN, 34},
        {SDL_SCANCODE_END, 35}, {SDL_SCANCODE_HOME, 36}, {SDL_SCANCODE_INSERT, 45}, {SDL_SCANCODE_DELETE, 46},
        {SDL_SCANCODE_SEMICOLON, 186}, {SDL_SCANCODE_EQUALS, 187}, {SDL_SCANCODE_COMMA, 188},
        {SDL_SCANCODE_MINUS, 189}, {SDL_SCANCODE_PERIOD, 190}, {SDL_SCANCODE_SLASH, 191},
        {SDL_SCANCODE_GRAVE, 192}, {SDL_SCANCODE_LEFTBRACKET, 219}, {SDL_SCANCODE_BACKSLASH, 220},
        {SDL_SCANCODE_RIGHTBRACKET, 221}, {SDL_SCANCODE_APOSTROPHE, 222},
        // Keys the game has no use for stay silent.
        {SDL_SCANCODE_UNKNOWN, 0}, {SDL_SCANCODE_F13, 0}, {SDL_SCANCODE_VOLUMEUP, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyFromScancode(c.sc), c.vk) << SDL_GetScancodeName(c.sc);
}

TEST(KeyMap, EveryLetterAndDigitKeyHasItsCharacterCode) {
    // Relies on SDL_SCANCODE_A to Z being consecutive; digits are listed by name because SDL
    // orders them 1 to 9 and then 0.
    for (int i = 0; i < 26; ++i)
        EXPECT_EQ(VirtualKeyFromScancode(SDL_Scancode(SDL_SCANCODE_A + i)), uint32_t('A' + i));
    const SDL_Scancode digits[] = {SDL_SCANCODE_0, SDL_SCANCODE_1, SDL_SCANCODE_2, SDL_SCANCODE_3,
                                   SDL_SCANCODE_4, SDL_SCANCODE_5, SDL_SCANCODE_6, SDL_SCANCODE_7,
                                   SDL_SCANCODE_8, SDL_SCANCODE_9};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(VirtualKeyFromScancode(digits[i]), uint32_t('0' + i));
}

// The keycode is the one SDL derives from the scancode; repeat marks an autorepeat press, and the
// window id is left zero.
SDL_KeyboardEvent Key(SDL_Scancode sc, bool down, bool repeat = false, uint16_t mod = 0) {
    SDL_KeyboardEvent k{};
    k.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    k.state = down ? SDL_PRESSED : SDL_RELEASED;
    k.repeat = repeat;
    k.keysym.scancode = sc;
    k.keysym.sym = SDL_GetKeyFromScancode(sc);
    k.keysym.mod = mod;
    return k;
}

// A Backspace press, for example, gives "down 8;char 8;"; unexpected types print "other", which no
// expectation contains.
std::string Describe(const std::deque<PlatformEvent>& events) {
    std::string s;
    for (const PlatformEvent& e : events) {
        switch (e.type) {
            case EventType::KeyDown: s += "down " + std::to_string(e.key); break;
            case EventType::KeyUp: s += "up " + std::to_string(e.key); break;
            case EventType::Char: s += "char " + std::to_string(e.ch); break;
            default: s += "other"; break;
        }
        s += ";";
    }
    return s;
}

TEST(KeyMap, BackspaceEnterAndEscapeAlsoGiveCharactersAfterTheKey) {
    struct Case {
        SDL_KeyboardEvent key;
        const char* events;
    };
    const Case cases[] = {
        {Key(SDL_SCANCODE_BACKSPACE, true), "down 8;char 8;"},
        {Key(SDL_SCANCODE_RETURN, true), "down 13;char 13;"},
        {Key(SDL_SCANCODE_KP_ENTER, true), "down 13;char 13;"},
        {Key(SDL_SCANCODE_ESCAPE, true), "down 27;char 27;"},
        // Held down, Windows repeats both the key and its character.
        {Key(SDL_SCANCODE_BACKSPACE, true, true), "down 8;char 8;"},
        {Key(SDL_SCANCODE_BACKSPACE, false), "up 8;"},
        {Key(SDL_SCANCODE_ESCAPE, false), "up 27;"},
        // Printable characters come from text input, not from the key.
        {Key(SDL_SCANCODE_A, true), "down 65;"},
        {Key(SDL_SCANCODE_SPACE, true), "down 32;"},
        {Key(SDL_SCANCODE_UP, true, true), "down 38;"},
        {Key(SDL_SCANCODE_VOLUMEUP, true), ""},
    };
    for (const Case& c : cases) {
        // A fresh deque per case, so events of one case never count toward the next.
        std::deque<PlatformEvent> out;
        AppendKeyEvents(c.key, out);
        EXPECT_EQ(Describe(out), c.events) << SDL_GetScancodeName(c.key.keysym.scancode);
    }
}

TEST(KeyMap, KeyEventsCarryTheModifiers) {
    std::deque<PlatformEvent> out;
    // Left Shift plus right Ctrl gives kShiftState | kCtrlState, so which side was pressed does
    // not matter; lock keys add no flags.
    AppendKeyEvents(Key(SDL_SCANCODE_X, true, false, KMOD_LSHIFT | KMOD_RCTRL), out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].shift, kShiftState | kCtrlState);
    EXPECT_EQ(ShiftStateFromMods(KMOD_RALT), kAltState);
    EXPECT_EQ(ShiftStateFromMods(KMOD_NUM | KMOD_CAPS), 0u);
}

TEST(KeyMap, TypedTextBecomesLatin1Characters) {
    struct Case {
        const char* utf8;
        std::vector<int> chars;
    };
    // Each code point from 0x20 up to 0xFF outside the C1 range becomes one Char event; higher
    // code points, control characters and malformed bytes give none. In "\x80a\xC3" the stray
    // continuation byte and the truncated lead byte are dropped and only 'a' remains.
    const Case cases[] = {
        {"a", {'a'}},
        {"Zz 9!", {'Z', 'z', ' ', '9', '!'}},
        {"\xC3\xA9", {0xE9}},                        // é
        {"\xC3\xBF", {0xFF}},                        // ÿ, the last Latin-1 letter
        {"\xC2\xA0", {0xA0}},                        // no-break space
        {"\xE2\x82\xAC", {}},                        // € has no Latin-1 code
        {"a\xE2\x82\xAC" "b", {'a', 'b'}},
        {"\xF0\x9F\x98\x80x", {'x'}},                // emoji dropped, the rest kept
        {"\xC2\x85", {}},                            // C1 control
        {"\t\x7F", {}},                              // controls are not typed text
        {"\x80" "a\xC3", {'a'}},                     // broken UTF-8 is skipped, not misread
    };
    for (const Case& c : cases) {
        std::deque<PlatformEvent> out;
        AppendTextEvents(c.utf8, out);
        std::vector<int> got;
        for (const PlatformEvent& e : out) {
            EXPECT_EQ(e.type, EventType::Char);
            got.push_back(e.ch);
        }
        EXPECT_EQ(got, c.chars) << c.utf8;
    }
}

TEST(KeyMap, Latin1TextIsShownAsUtf8) {
    // ASCII passes unchanged; each byte from 0x80 up becomes two UTF-8 bytes, so 0xE9 turns into
    // C3 A9.
    EXPECT_EQ(Latin1ToUtf8("Driftlance 2"), "Driftlance 2");
    EXPECT_EQ(Latin1ToUtf8("caf\xE9"), "caf\xC3\xA9");
    EXPECT_EQ(Latin1ToUtf8("\xFF"), "\xC3\xBF");
}

TEST(KeyMap, JoystickAxesSpanTheWindowsRangeWithTheCentreAt32767) {
    // The two ends and the centre are pinned: -32768 gives 0, 0 gives 32767, and 32767 gives
    // 65535.
    EXPECT_EQ(JoystickAxisValue(-32768), 0u);
    EXPECT_EQ(JoystickAxisValue(0), 32767u);
    EXPECT_EQ(JoystickAxisValue(32767), 65535u);
    // Half way either side is on the "pushed" side of the bindings' thresholds.
    EXPECT_LT(JoystickAxisValue(-16500), 16383u);
    EXPECT_GT(JoystickAxisValue(16500), 49150u);
    uint32_t previous = 0;
    // Sweeping all 65536 inputs checks that results stay in range and never decrease; ASSERT stops
    // at the first failure instead of printing thousands.
    for (int v = -32768; v <= 32767; ++v) {
        uint32_t x = JoystickAxisValue(int16_t(v));
        ASSERT_LE(x, 65535u);
        ASSERT_GE(x, previous) << v;
        previous = x;
    }
}

}  // namespace
}  // namespace dl2
