#pragma once
// Sessions over ENet (UDP). The machine that creates a session hosts it: clients connect to it,
// and it hands every message on to its addressees, so delivery stays ordered per sender.
// Hosts answer discovery queries on their own port: by broadcast on the local network, or sent
// to the address typed for the internet.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/SessionTransport.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace dl2 {

struct EnetConfig {
    static constexpr uint16_t DefaultPort = 27460;
    uint16_t port = DefaultPort;  // where a host accepts clients and answers queries
    // Where a local-network listing sends its query; the loopback finds hosts on this machine.
    std::vector<std::string> broadcastTargets{"255.255.255.255", "127.0.0.1"};
    std::string bindHost;  // address a host binds to; empty: every interface
    int listenMs = 300;    // how long a listing waits for answers
    int connectMs = 3000;  // how long a join waits for the host
};

class EnetTransport : public ISessionTransport {
public:
    explicit EnetTransport(EnetConfig config = {});
    ~EnetTransport() override;
    EnetConfig& Config() { return config_; }

    void SetKind(TransportKind kind) override { kind_ = kind; }
    TransportKind Kind() const override { return kind_; }
    void SetAddress(const std::string& address) override { address_ = address; }
    std::vector<std::string> EnumSessions() override;
    bool Open(bool create, const std::string& sessionName, const std::string& playerName) override;
    void Close() override;
    bool IsOpen() const override { return host_ != nullptr; }
    uint32_t LocalId() const override { return localId_; }
    uint32_t HostId() const override { return host_ ? kHostId : 0; }
    std::string LocalName() const override { return localName_; }
    std::string SessionName() const override { return sessionName_; }
    std::vector<SessionPlayer> Players() const override { return players_; }
    bool Send(uint32_t to, const uint8_t* data, size_t size) override;
    bool Poll(SessionEvent& event) override;

    // The port a created session really listens on (the configured one, or the system's pick
    // when the configured port is 0).
    uint16_t BoundPort() const;

private:
    static constexpr uint32_t kHostId = 1;  // the host numbers itself first
    struct Found {
        std::string name;
        uint32_t host = 0;  // network byte order, as ENet keeps it
        uint16_t port = 0;
        uint32_t token = 0;
    };
    struct PeerState {
        uint32_t id = 0;  // 0 until its Hello was accepted
        uint32_t connectedAt = 0;
        uint32_t windowStart = 0;
        int count = 0;
    };

    bool Create(const std::string& sessionName, const std::string& playerName);
    bool Join(const std::string& sessionName, const std::string& playerName);
    void Service();
    void HostReceive(ENetPeer* peer, const uint8_t* data, size_t size);
    void ClientReceive(const uint8_t* data, size_t size);
    void HostDropped(ENetPeer* peer);
    void SendFrame(ENetPeer* peer, const std::vector<uint8_t>& bytes);
    void Queue(SessionEvent event);
    std::string NameOf(uint32_t id) const;
    std::string PeerText(ENetPeer* peer) const;
    void Teardown();

    EnetConfig config_;
    TransportKind kind_ = TransportKind::LocalNetwork;
    std::string address_;
    std::vector<Found> found_;

    ENetHost* host_ = nullptr;
    ENetPeer* server_ = nullptr;  // a client's connection to its host
    bool hosting_ = false;
    bool lost_ = false;
    std::string sessionName_, localName_;
    uint32_t localId_ = 0;
    uint32_t nextId_ = 2;
    std::vector<SessionPlayer> players_;
    std::map<ENetPeer*, PeerState> peers_;
    SessionEventQueue queue_;
    bool dropping_ = false;
};

}  // namespace dl2
