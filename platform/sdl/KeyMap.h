#pragma once
// Translation of SDL input into what the game's handlers were written for: Windows virtual-key
// codes, 8-bit characters, and joystick axes in the 0..65535 range of the multimedia joystick call.
#include <SDL2/SDL.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace dl2 {

// Modifier bits of PlatformEvent::shift, in the order of the key handlers' shift-state set.
inline constexpr uint32_t kShiftState = 1;
inline constexpr uint32_t kAltState = 2;
inline constexpr uint32_t kCtrlState = 4;

// Virtual-key code of a physical key as a US keyboard labels it; 0 for keys the game cannot use.
uint32_t VirtualKeyFromScancode(SDL_Scancode scancode);

uint32_t ShiftStateFromMods(uint16_t mods);

// Appends the events a key press or release gives: the key event, and for Backspace, Enter and
// Escape presses (repeats included) the character event that follows it.
void AppendKeyEvents(const SDL_KeyboardEvent& key, std::deque<PlatformEvent>& out);

// Appends one character event per typed character that exists in Latin-1 and is printable.
void AppendTextEvents(std::string_view utf8, std::deque<PlatformEvent>& out);

// The game's texts are Latin-1; SDL wants UTF-8 for captions and message boxes.
std::string Latin1ToUtf8(std::string_view latin1);

// SDL axis -32768..32767 to 0..65535 with rest exactly at 32767.
uint32_t JoystickAxisValue(int16_t axis);

}  // namespace dl2
