#pragma once
// Collects typed characters for the menu's text fields.
#include <string>

namespace dl2 {

class TKeyInput {
public:
    void AddChar(char c) {
        if (Collecting) Buffer += c;
    }
    std::string TakeText() {
        std::string t;
        t.swap(Buffer);
        return t;
    }
    void Start() {
        Collecting = true;
        Buffer.clear();
    }
    // Applies backspaces and drops control characters, walking from the end.
    static std::string ApplyTyping(const std::string& text);

    bool Collecting = false;
    std::string Buffer;
};

}  // namespace dl2
