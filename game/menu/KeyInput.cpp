/*
 * Turns raw typed text into field contents by walking it backwards: a backspace drops the
 * character before it, and only bytes 32 to 128 are kept, so "ab" plus a backspace becomes "a".
 */
#include "game/menu/KeyInput.h"

#include <algorithm>

namespace dl2 {

std::string TKeyInput::ApplyTyping(const std::string& text) {
    std::string result;
    int skip = 0;
    for (size_t i = text.size(); i-- > 0;) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (skip > 0) --skip;
        if (c == 8) {
            skip = 2;
        } else if (c >= 32 && c <= 128 && skip == 0) {
            result.push_back(static_cast<char>(c));  // collected backwards, turned round below
        }
    }
    std::reverse(result.begin(), result.end());
    return result;
}

}  // namespace dl2
