/*
 * Passes the arguments and the standard streams to RunDriftlance; its result becomes the exit
 * code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "game/shell/App.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    return dl2::RunDriftlance(args, std::cout, std::cerr);
}
