#pragma once
// The program entry: command line, platform, main form and the loop that drives its timers.
#include <iosfwd>
#include <string>
#include <vector>

namespace dl2 {

struct ScriptEvent {
    uint64_t timeMs = 0;
    enum Kind { KeyDown, KeyUp, Char } kind = KeyDown;
    uint32_t code = 0;
};

// Reads "T key down VK", "T key up VK", "T char CODE" lines; '#' starts a comment line.
// Throws std::runtime_error naming the line on a bad one.
std::vector<ScriptEvent> ParseScript(const std::string& text);

// Runs the program with argv (argv[0] included); returns the process exit code.
int RunDriftlance(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace dl2
