#pragma once
// Sessions between several games in one process: every send lands at once in the receivers'
// queues, so a run is deterministic. For tests and the headless demo match.
#include <map>
#include <memory>

#include "platform/net/SessionTransport.h"

namespace dl2 {

class HubTransport;

class InProcessHub {
public:
    // One endpoint per game; the hub must outlive its endpoints.
    std::unique_ptr<HubTransport> CreateEndpoint();

private:
    friend class HubTransport;
    struct Session {
        std::vector<HubTransport*> members;  // the creator first
        uint32_t nextId = 1;
        uint32_t hostId = 0;
    };
    std::map<std::string, Session> sessions_;
};

class HubTransport : public ISessionTransport {
public:
    explicit HubTransport(InProcessHub& hub) : hub_(hub) {}
    ~HubTransport() override { Close(); }

    void SetKind(TransportKind kind) override { kind_ = kind; }
    TransportKind Kind() const override { return kind_; }
    void SetAddress(const std::string&) override {}
    std::vector<std::string> EnumSessions() override;
    bool Open(bool create, const std::string& sessionName, const std::string& playerName) override;
    void Close() override;
    bool IsOpen() const override { return !session_.empty(); }
    uint32_t LocalId() const override { return id_; }
    uint32_t HostId() const override;
    std::string LocalName() const override { return name_; }
    std::string SessionName() const override { return session_; }
    std::vector<SessionPlayer> Players() const override;
    bool Send(uint32_t to, const uint8_t* data, size_t size) override;
    bool Poll(SessionEvent& event) override;

    // Drops out of the session without telling anybody, as a crashed machine would; the others
    // lose the session when it was the creator, or see this player leave otherwise.
    void Vanish();

private:
    void Deliver(SessionEvent event);
    void Leave(bool orderly);
    InProcessHub& hub_;
    TransportKind kind_ = TransportKind::LocalNetwork;
    std::string session_, name_;
    uint32_t id_ = 0;
    SessionEventQueue queue_;
    bool dropping_ = false;
};

}  // namespace dl2
