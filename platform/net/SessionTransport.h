#pragma once
// A game session between machines: one machine creates it under a name, others find it and join.
// Every participant is a player with an id and a name; byte messages go to all other players or
// to one id, reliably and in order per sender. Events are handed out by Poll on the game thread.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace dl2 {

struct SessionPlayer {
    uint32_t Id = 0;
    std::string Name;
};

struct SessionEvent {
    enum Kind { Message, PlayerAdded, PlayerDeleted, SessionLost };
    Kind kind = Message;
    SessionPlayer player;       // the sender of a message, or the player added or deleted
    std::vector<uint8_t> data;  // a message's bytes
};

// How sessions are found: by broadcast on the local network, or at a typed address.
enum class TransportKind { LocalNetwork, Internet };

// Limits every transport keeps, whatever its peers send.
struct SessionLimits {
    static constexpr size_t MaxMessageBytes = 16 * 1024;  // larger messages are dropped
    static constexpr size_t MaxNameBytes = 255;           // player and session names
    static constexpr size_t MaxQueuedEvents = 8192;       // beyond this, messages are dropped
    static constexpr int MaxPlayers = 20;                 // players of one session
    static constexpr int MaxMessagesPerSecond = 2000;     // a peer sending more is disconnected
};

class ISessionTransport {
public:
    virtual ~ISessionTransport() = default;

    // Which way sessions are listed; joining uses what the last listing found.
    virtual void SetKind(TransportKind kind) = 0;
    virtual TransportKind Kind() const = 0;
    // The address sessions are listed at for the internet kind ("host" or "host:port").
    virtual void SetAddress(const std::string& address) = 0;

    // Names of the sessions that can be joined now. May wait a short, bounded time for answers.
    virtual std::vector<std::string> EnumSessions() = 0;
    // Creates (create = true) or joins the named session as playerName. False when it failed;
    // the reason has been logged.
    virtual bool Open(bool create, const std::string& sessionName, const std::string& playerName) = 0;
    // Leaves the session; events still queued are dropped. Nothing when none is open.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;

    virtual uint32_t LocalId() const = 0;
    // The player who created the session; 0 without one.
    virtual uint32_t HostId() const = 0;
    virtual std::string LocalName() const = 0;
    virtual std::string SessionName() const = 0;
    // Everybody in the session, the local player included.
    virtual std::vector<SessionPlayer> Players() const = 0;

    // to = 0: every other player; otherwise that player id. False when nothing was sent.
    virtual bool Send(uint32_t to, const uint8_t* data, size_t size) = 0;
    // Next event, if any. Only the game thread calls this.
    virtual bool Poll(SessionEvent& event) = 0;

    // Where the transport writes what happened to its peers.
    std::function<void(const std::string&)> Log;

protected:
    void Write(const std::string& line) const {
        if (Log) Log(line);
    }
};

// A bounded queue of events: messages beyond the limit are dropped; player and session events are
// always kept.
class SessionEventQueue {
public:
    // False when the event was dropped.
    bool Push(SessionEvent event) {
        if (event.kind == SessionEvent::Message && events_.size() >= SessionLimits::MaxQueuedEvents)
            return false;
        events_.push_back(std::move(event));
        return true;
    }
    bool Pop(SessionEvent& event) {
        if (events_.empty()) return false;
        event = std::move(events_.front());
        events_.pop_front();
        return true;
    }
    void Clear() { events_.clear(); }
    size_t Size() const { return events_.size(); }

private:
    std::deque<SessionEvent> events_;
};

}  // namespace dl2
