/*
 * Turns network records into bytes and back, and vets what a peer sends. BuildNetMessage writes
 * kind, length and text, then zero padding, and ParseNetMessage reads that layout back, checking
 * each length before it touches the text. The other two functions check a received file name and
 * split a text on semicolons.
 */
#include "game/network/NetMessage.h"

#include <cstring>

namespace dl2 {

namespace {
// Writes v low byte first into out[at..at+3], which must already exist: 0x01020304 becomes 04 03
// 02 01.
void PutInt32(std::vector<uint8_t>& out, size_t at, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(u >> (8 * i));
}
int32_t GetInt32(const uint8_t* p) {
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(p[i]) << (8 * i);
    return static_cast<int32_t>(u);
}
}  // namespace

std::vector<uint8_t> BuildNetMessage(int32_t kind, const std::string& text) {
    const size_t n = text.size();
    // Zero-filled, so the four bytes after the text stay zero: "hi" gives 14 bytes, text at 8 and
    // 9, zeros at 10 to 13.
    std::vector<uint8_t> out(n + 12, 0);
    PutInt32(out, 0, kind);
    PutInt32(out, 4, static_cast<int32_t>(n));
    if (n) std::memcpy(out.data() + 8, text.data(), n);
    return out;
}

bool ParseNetMessage(const uint8_t* data, size_t size, TNetMessage& message, std::string& why) {
    message = TNetMessage{};
    if (!data || size < 8) {
        why = "record of " + std::to_string(size) + " bytes is shorter than its header";
        return false;
    }
    message.MessageKind = GetInt32(data);
    const int32_t n = GetInt32(data + 4);
    if (n < 0) {
        why = "negative text length " + std::to_string(n);
        return false;
    }
    if (n > MaxNetTextLength) {
        why = "text length " + std::to_string(n) + " is over the limit";
        return false;
    }
    // Runs only after size >= 8 is known, so size - 8 cannot wrap.
    if (static_cast<size_t>(n) > size - 8) {
        why = "text length " + std::to_string(n) + " is beyond the " + std::to_string(size) +
              " bytes received";
        return false;
    }
    const char* text = reinterpret_cast<const char*>(data + 8);
    // strnlen looks at no more than n bytes, so the text stops at its first zero byte or at n.
    message.MessageText.assign(text, strnlen(text, static_cast<size_t>(n)));
    return true;
}

bool IsSafeReceivedDataName(const std::string& name) {
    if (name.size() < 2 || name.size() > 260 || (name[0] != '\\' && name[0] != '/')) return false;
    // Rejects names that start with two separators.
    if (name[1] == '\\' || name[1] == '/') return false;  // a network share, not a data path
    for (unsigned char c : name)
        if (c < 32 || c == ':' || c == 127) return false;
    // Any "..", even inside a name such as "a..b", is refused.
    return name.find("..") == std::string::npos;
}

std::vector<std::string> SplitFields(const std::string& text) {
    std::vector<std::string> fields;
    size_t start = 0;
    // An empty text gives no fields, and a trailing ';' adds no empty one, but "a;;b" gives {"a",
    // "", "b"}.
    while (start < text.size()) {
        const size_t semi = text.find(';', start);
        if (semi == std::string::npos) {
            fields.push_back(text.substr(start));
            break;
        }
        fields.push_back(text.substr(start, semi - start));
        start = semi + 1;
    }
    return fields;
}

}  // namespace dl2
