/*
 * Turns SDL keyboard, text and joystick input into the game's event vocabulary, and converts text
 * between Latin-1 and UTF-8. VirtualKeyFromScancode is the single key lookup: AppendKeyEvents
 * combines its result with ShiftStateFromMods into KeyDown or KeyUp events. AppendTextEvents
 * decodes UTF-8 text input into Char events in the same deque.
 */
#include "platform/sdl/KeyMap.h"

namespace dl2 {

uint32_t VirtualKeyFromScancode(SDL_Scancode sc) {
    // Letters map to their uppercase ASCII code by physical key; for example, the A scancode gives
    // 65.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
    // SDL orders the digit row 1..9, 0.
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    if (sc == SDL_SCANCODE_0) return '0';
    // F1..F12 and keypad 1..9 are consecutive runs: F3 gives 114 and keypad 5 gives 101.
    if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return 112 + (sc - SDL_SCANCODE_F1);
    if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) return 97 + (sc - SDL_SCANCODE_KP_1);

    switch (sc) {
        case SDL_SCANCODE_KP_0: return 96;
        case SDL_SCANCODE_KP_MULTIPLY: return 106;
        case SDL_SCANCODE_KP_PLUS: return 107;
        case SDL_SCANCODE_KP_MINUS: return 109;
        case SDL_SCANCODE_KP_PERIOD: return 110;
        case SDL_SCANCODE_KP_DIVIDE: return 111;
        // All three Enter keys share one code, so the game cannot tell them apart.
        case SDL_SCANCODE_KP_ENTER: return 13;
        case SDL_SCANCODE_RETURN: return 13;
        case SDL_SCANCODE_RETURN2: return 13;
        case SDL_SCANCODE_SPACE: return 32;
        case SDL_SCANCODE_ESCAPE: return 27;
        case SDL_SCANCODE_BACKSPACE: return 8;
        case SDL_SCANCODE_TAB: return 9;
        // Left and right modifier keys share one code.
        case SDL_SCANCODE_LSHIFT:
        case SDL_SCANCODE_RSHIFT: return 16;
        case SDL_SCANCODE_LCTRL:
        case SDL_SCANCODE_RCTRL: return 17;
        case SDL_SCANCODE_LALT:
        case SDL_SCANCODE_RALT: return 18;
        case SDL_SCANCODE_PAUSE: return 19;
        case SDL_SCANCODE_CAPSLOCK: return 20;
        case SDL_SCANCODE_PAGEUP: return 33;
        case SDL_SCANCODE_PAGEDOWN: return 34;
        case SDL_SCANCODE_END: return 35;
        case SDL_SCANCODE_HOME: return 36;
        case SDL_SCANCODE_LEFT: return 37;
        case SDL_SCANCODE_UP: return 38;
        case SDL_SCANCODE_RIGHT: return 39;
        case SDL_SCANCODE_DOWN: return 40;
        case SDL_SCANCODE_PRINTSCREEN: return 44;
        case SDL_SCANCODE_INSERT: return 45;
        case SDL_SCANCODE_DELETE: return 46;
        case SDL_SCANCODE_LGUI: return 91;
        case SDL_SCANCODE_RGUI: return 92;
        case SDL_SCANCODE_APPLICATION: return 93;
        case SDL_SCANCODE_NUMLOCKCLEAR: return 144;
        case SDL_SCANCODE_SCROLLLOCK: return 145;
        case SDL_SCANCODE_SEMICOLON: return 186;
        case SDL_SCANCODE_EQUALS: return 187;
        case SDL_SCANCODE_COMMA: return 188;
        case SDL_SCANCODE_MINUS: return 189;
        case SDL_SCANCODE_PERIOD: return 190;
        case SDL_SCANCODE_SLASH: return 191;
        case SDL_SCANCODE_GRAVE: return 192;
        case SDL_SCANCODE_LEFTBRACKET: return 219;
        case SDL_SCANCODE_BACKSLASH: return 220;
        case SDL_SCANCODE_RIGHTBRACKET: return 221;
        case SDL_SCANCODE_APOSTROPHE: return 222;
        case SDL_SCANCODE_NONUSBACKSLASH: return 226;
        // Unmapped keys give 0, which AppendKeyEvents drops.
        default: return 0;
    }
}

uint32_t ShiftStateFromMods(uint16_t mods) {
    uint32_t state = 0;
    // KMOD_SHIFT, KMOD_ALT and KMOD_CTRL each cover the left and right key, so either side sets
    // the bit.
    if (mods & KMOD_SHIFT) state |= kShiftState;
    if (mods & KMOD_ALT) state |= kAltState;
    if (mods & KMOD_CTRL) state |= kCtrlState;
    return state;
}

void AppendKeyEvents(const SDL_KeyboardEvent& key, std::deque<PlatformEvent>& out) {
    uint32_t vk = VirtualKeyFromScancode(key.keysym.scancode);
    if (vk == 0) return;
    bool down = key.type == SDL_KEYDOWN;
    PlatformEvent e;
    e.type = down ? EventType::KeyDown : EventType::KeyUp;
    e.key = vk;
    e.shift = ShiftStateFromMods(key.keysym.mod);
    out.push_back(e);
    // Text input never carries these three; a Windows window gets them as characters too.
    if (down && (vk == 8 || vk == 13 || vk == 27)) {
        PlatformEvent c;
        c.type = EventType::Char;
        c.ch = uint8_t(vk);
        out.push_back(c);
    }
}

void AppendTextEvents(std::string_view s, std::deque<PlatformEvent>& out) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char b = s[i];
        uint32_t cp;
        size_t len;
        // The lead byte gives the sequence length and its own payload bits; each continuation byte
        // then adds six bits.
        if (b < 0x80) {
            cp = b;
            len = 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            len = 4;
        } else {
            ++i;  // stray continuation byte
            continue;
        }
        // A truncated or broken sequence skips only its lead byte, so decoding resyncs at the next
        // byte.
        bool valid = i + len <= s.size();
        for (size_t k = 1; valid && k < len; ++k) {
            unsigned char c = s[i + k];
            if ((c & 0xC0) != 0x80) valid = false;
            else cp = (cp << 6) | (c & 0x3F);
        }
        if (!valid) {
            ++i;
            continue;
        }
        // Example: "é" arrives as C3 A9, giving (0x03 << 6) | 0x29 = 0xE9, which passes the check
        // below and becomes the Latin-1 byte E9.
        i += len;
        // Control characters and anything beyond Latin-1 are dropped, so the uint8_t below never
        // truncates.
        bool printable = (cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0xFF);
        if (!printable) continue;
        PlatformEvent e;
        e.type = EventType::Char;
        e.ch = uint8_t(cp);
        out.push_back(e);
    }
}

std::string Latin1ToUtf8(std::string_view latin1) {
    std::string out;
    out.reserve(latin1.size());
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out += char(c);
        } else {
            // Each byte from 0x80 up becomes two bytes: E9 gives C3 A9, the inverse of the
            // decoding above.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

uint32_t JoystickAxisValue(int16_t axis) {
    // Two halves so that -32768, 0 and 32767 land on 0, 32767 and 65535.
    int32_t v = axis;
    // Example: -16384 gives 16384 * 32767 / 32768 = 16383. Both products stay below 2^31, so int32
    // arithmetic cannot overflow.
    if (v <= 0) return uint32_t((v + 32768) * 32767 / 32768);
    return uint32_t(32767 + v * 32768 / 32767);
}

}  // namespace dl2
