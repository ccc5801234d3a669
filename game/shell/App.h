#pragma once
// The program entry: command line, platform, main form and the loop that drives its timers.
#include <iosfwd>
#include <string>
#include <vector>

#include "game/shell/Harness.h"

namespace dl2 {

// Runs the program with argv (argv[0] included); returns the process exit code.
int RunDriftlance(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace dl2
