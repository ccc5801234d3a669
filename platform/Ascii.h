#pragma once
// Letter case as the game's file names, keys and switches compare it: ASCII letters only,
// whatever the locale.
#include <string>

namespace dl2 {

inline std::string AsciiLower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return s;
}

}  // namespace dl2
