#pragma once
// The test harness inside the game: timed scripts (--script) and the state dump (--dump-state)
// that tests and reviewers read. What exists here is a contract: extend it, never change it.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace dl2 {

class TMainForm;
class TLogForm;

struct ScriptEvent {
    uint64_t timeMs = 0;
    enum Kind { KeyDown, KeyUp, Char, Dump, Enemy, Powerup, Place } kind = KeyDown;
    uint32_t code = 0;
    // Enemy: kind, y, z, vy, vz; Powerup: kind, y, z; Place: player, y, z, heading.
    int number = 0;
    double args[4] = {0, 0, 0, 0};
};

// Reads "T key down VK", "T key up VK", "T char CODE", "T dump", "T enemy KIND Y Z VY VZ",
// "T powerup KIND Y Z" and "T place P Y Z H" lines; '#' starts a comment line.
// Throws std::runtime_error naming the line on a bad one.
std::vector<ScriptEvent> ParseScript(const std::string& text);

// A whole number in min..max written as the whole of `text` (options and script words alike).
bool ParseWholeNumber(const std::string& text, long long min, long long max, long long& value);

// The script's game commands (enemy, powerup, place); key, char and dump events are the loop's.
void RunScriptCommand(TMainForm& form, const ScriptEvent& s, TLogForm& log);

// The game state as one JSON object.
nlohmann::json DumpState(TMainForm& form, long long frames, uint64_t clockMs);

}  // namespace dl2
