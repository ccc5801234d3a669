// The --script parser: any text is a list of events or a clean error.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "game/shell/App.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        dl2::ParseScript(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
