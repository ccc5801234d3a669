#pragma once
// What the network session transport puts on the wire. Every decoder is a pure function over the
// received bytes: it checks each length against the bytes it was given and never reads past them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/net/SessionTransport.h"

namespace dl2 {

// One frame of the session protocol between a client and the machine that hosts the session.
struct WireFrame {
    enum Type : uint8_t {
        Hello = 1,    // client -> host: protocol version, player name
        Welcome = 2,  // host -> client: the client's id, the session name, everybody in it
        Refuse = 3,   // host -> client: why the join failed
        Add = 4,      // host -> clients: a player entered (id, name)
        Del = 5,      // host -> clients: a player left (id)
        Data = 6,     // a game message: sender id, addressee (0 = all), bytes
    };
    static constexpr uint8_t Version = 1;
    static constexpr size_t MaxWelcomePlayers = 64;

    Type type = Data;
    uint32_t id = 0;
    uint32_t to = 0;
    std::string text;
    std::vector<SessionPlayer> players;
    std::vector<uint8_t> payload;
};

std::vector<uint8_t> EncodeFrame(const WireFrame& frame);
// False for anything malformed: unknown type, short fields, names or payloads over their limits,
// trailing bytes, a wrong version in a Hello.
bool DecodeFrame(const uint8_t* data, size_t size, WireFrame& frame);

// Local-network discovery: a query datagram answered by every host with its session.
struct DiscoveryAnswer {
    uint32_t nonce = 0;   // the query's
    uint32_t token = 0;   // the host's, to tell one host from two with the same session name
    uint16_t port = 0;    // where the host accepts clients
    std::string session;
};
std::vector<uint8_t> EncodeQuery(uint32_t nonce);
bool DecodeQuery(const uint8_t* data, size_t size, uint32_t& nonce);
std::vector<uint8_t> EncodeAnswer(const DiscoveryAnswer& answer);
bool DecodeAnswer(const uint8_t* data, size_t size, DiscoveryAnswer& answer);

}  // namespace dl2
