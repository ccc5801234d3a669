// Network records as a peer may send them: the record reader, the field splitter and the check of
// received file names.
#include <cstdint>
#include <string>

#include "game/network/NetMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dl2::TNetMessage message;
    std::string why;
    if (dl2::ParseNetMessage(data, size, message, why)) {
        if (message.MessageText.size() > size_t(dl2::MaxNetTextLength)) __builtin_trap();
        for (const std::string& field : dl2::SplitFields(message.MessageText))
            dl2::IsSafeReceivedDataName(field);
        // What is read back is what a sender would build from it.
        const auto again = dl2::BuildNetMessage(message.MessageKind, message.MessageText);
        dl2::TNetMessage round;
        if (!dl2::ParseNetMessage(again.data(), again.size(), round, why)) __builtin_trap();
    }
    return 0;
}
