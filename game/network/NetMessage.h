#pragma once
// The one record machines exchange: a kind, a length and a text, little-endian, padded with
// four zero bytes. Building and reading it are pure functions over bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dl2 {

enum TNetMessageKind : int32_t {
    MsgChat = 0,
    MsgControl = 1,
    MsgReady = 2,
    MsgShipReply = 3,
    MsgShipAnnounce = 4,
    MsgNotice = 5,
    MsgShipState = 10,
    MsgPowerupAdd = 20,
    MsgPowerupTaken = 21,
    MsgShotAdd = 100,
    MsgShotRemove = 101,
    MsgFrag = 200,
    MsgSound = 300,
    MsgKick = 999,
    MsgPowerupRequest = 2000,
    MsgPowerupList = 2001,
};

struct TNetMessage {
    int32_t MessageKind = 0;
    std::string MessageText;
};

// Longest text a received record may carry; every text the game sends is far shorter.
constexpr int32_t MaxNetTextLength = 4096;

// kind, length n, the n text bytes, then four zero bytes: n + 12 bytes.
std::vector<uint8_t> BuildNetMessage(int32_t kind, const std::string& text);

// Reads a received record. False, with the reason in why, when it is shorter than its header,
// its length is negative, over MaxNetTextLength or beyond the received bytes. The text ends at
// its first zero byte.
bool ParseNetMessage(const uint8_t* data, size_t size, TNetMessage& message, std::string& why);

// A file name a peer sent: a data path that stays inside the data folder (begins with a
// backslash, no "..", no drive or stream colon, no control characters, not too long).
bool IsSafeReceivedDataName(const std::string& name);

// "a;b;c;" -> {"a", "b", "c"}; a last field without ";" counts too.
std::vector<std::string> SplitFields(const std::string& text);

}  // namespace dl2
