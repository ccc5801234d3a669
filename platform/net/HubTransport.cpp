/*
 * Connects the endpoints of one InProcessHub through the hub's map of sessions by name, where each
 * session lists its member endpoints by pointer, creator first. Open adds an endpoint and tells
 * the members already there; Send and Deliver push events straight into the receivers' bounded
 * queues, and Poll hands them out. Close and Vanish both go through Leave. When the creator
 * leaves, its session is erased from the map at once, but each other member keeps its session name
 * until Poll gives it the SessionLost event.
 */
#include "platform/net/HubTransport.h"

namespace dl2 {

std::unique_ptr<HubTransport> InProcessHub::CreateEndpoint() {
    return std::make_unique<HubTransport>(*this);
}

std::vector<std::string> HubTransport::EnumSessions() {
    std::vector<std::string> names;
    // Lists every session in the hub, full ones included; Open refuses those later.
    for (const auto& [name, session] : hub_.sessions_) names.push_back(name);
    return names;
}

bool HubTransport::Open(bool create, const std::string& sessionName, const std::string& playerName) {
    if (IsOpen()) Close();
    if (sessionName.empty() || sessionName.size() > SessionLimits::MaxNameBytes ||
        playerName.size() > SessionLimits::MaxNameBytes) {
        Write("Cannot open session: bad name");
        return false;
    }
    auto it = hub_.sessions_.find(sessionName);
    if (create) {
        if (it != hub_.sessions_.end()) {
            Write("Cannot create session " + sessionName + ": the name is taken");
            return false;
        }
        it = hub_.sessions_.emplace(sessionName, InProcessHub::Session{}).first;
        // The creator then takes the first id from nextId, so hostId equals the creator's LocalId,
        // which is 1 in a new session.
        it->second.hostId = it->second.nextId;
    } else {
        if (it == hub_.sessions_.end()) {
            Write("Cannot join session " + sessionName + ": not found");
            return false;
        }
        if (static_cast<int>(it->second.members.size()) >= SessionLimits::MaxPlayers) {
            Write("Cannot join session " + sessionName + ": the session is full");
            return false;
        }
    }
    queue_.Clear();
    session_ = sessionName;
    name_ = playerName;
    // Ids only grow within a session, so a player who leaves and joins again gets a new id.
    id_ = it->second.nextId++;
    // Existing members hear of the newcomer; the newcomer gets no PlayerAdded for them and reads
    // them from Players instead.
    for (HubTransport* other : it->second.members)
        other->Deliver({SessionEvent::PlayerAdded, {id_, name_}, {}});
    it->second.members.push_back(this);
    return true;
}

void HubTransport::Close() { Leave(true); }
void HubTransport::Vanish() { Leave(false); }

void HubTransport::Leave(bool orderly) {
    if (!IsOpen()) return;
    auto it = hub_.sessions_.find(session_);
    if (it != hub_.sessions_.end()) {
        auto& members = it->second.members;
        // The front member is the creator, because Open appends and erase keeps the order.
        const bool creator = !members.empty() && members.front() == this;
        std::erase(members, this);
        for (HubTransport* other : members) {
            // The creator hosts the session: when it goes the session goes with it.
            if (orderly || !creator) other->Deliver({SessionEvent::PlayerDeleted, {id_, name_}, {}});
            if (creator) other->Deliver({SessionEvent::SessionLost, {}, {}});
        }
        if (creator) {
            // The others keep no session once they have seen the loss; they close it themselves.
            hub_.sessions_.erase(it);
        }
    }
    session_.clear();
    id_ = 0;
    queue_.Clear();
}

uint32_t HubTransport::HostId() const {
    auto it = hub_.sessions_.find(session_);
    // Returns 0 once the creator's leave has erased the session, even before this endpoint has
    // polled the loss.
    if (!IsOpen() || it == hub_.sessions_.end() || it->second.members.empty()) return 0;
    return it->second.hostId;
}

std::vector<SessionPlayer> HubTransport::Players() const {
    std::vector<SessionPlayer> players;
    auto it = hub_.sessions_.find(session_);
    // After the creator left, the session is gone from the map but this endpoint stays open until
    // it polls the loss, so it lists only itself.
    if (it == hub_.sessions_.end()) {
        if (IsOpen()) players.push_back({id_, name_});
        return players;
    }
    for (const HubTransport* m : it->second.members) players.push_back({m->id_, m->name_});
    return players;
}

bool HubTransport::Send(uint32_t to, const uint8_t* data, size_t size) {
    if (!IsOpen() || size > SessionLimits::MaxMessageBytes) return false;
    auto it = hub_.sessions_.find(session_);
    if (it == hub_.sessions_.end()) return false;
    bool sent = false;
    for (HubTransport* other : it->second.members) {
        // to = 0 reaches every other member and an id reaches one; the sender's own id or an
        // unknown id sends nothing, and Send returns false.
        if (other == this || (to != 0 && other->id_ != to)) continue;
        other->Deliver({SessionEvent::Message, {id_, name_}, std::vector<uint8_t>(data, data + size)});
        sent = true;
    }
    return sent;
}

void HubTransport::Deliver(SessionEvent event) {
    // Only Message events can be refused. The log line is written once per run of drops, and the
    // next successful Poll rearms it.
    if (queue_.Push(std::move(event))) return;
    if (!dropping_) Write("Message queue full: messages dropped");
    dropping_ = true;
}

bool HubTransport::Poll(SessionEvent& event) {
    if (!queue_.Pop(event)) return false;
    dropping_ = false;
    // A session whose creator left stays listed here until the loss has been handed out.
    if (event.kind == SessionEvent::SessionLost) {
        session_.clear();
        id_ = 0;
        queue_.Clear();
    }
    return true;
}

}  // namespace dl2
