#pragma once
// The program entry: command line, platform, main form and the loop that drives its timers.
#include <iosfwd>
#include <string>
#include <vector>

namespace dl2 {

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

// Runs the program with argv (argv[0] included); returns the process exit code.
int RunDriftlance(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace dl2
