/*
 * Implements sessions over ENet, where one process hosts and every client connects only to that
 * host. A listing (EnumSessions) sends a raw UDP query and fills found_, which a later Open with
 * create false (Join) looks up by name. Poll drives Service, which sends each ENet event to
 * HostReceive, ClientReceive or HostDropped, and these turn frames into SessionEvents on queue_. A
 * host answers queries from ENet's intercept hook using a process-wide table keyed by host
 * pointer: Create adds an entry and Teardown removes it before the host is destroyed.
 */
#include "platform/net/EnetTransport.h"

#include <enet/enet.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <random>

#include "platform/net/WireFrame.h"

namespace dl2 {

namespace {

// A host cuts a connection in Service if it has not had an accepted Hello for this long.
constexpr uint32_t kHelloTimeoutMs = 5000;
// Upper bound on how long Close waits for goodbyes to be acknowledged.
constexpr uint32_t kCloseWaitMs = 200;
// Caps the events handled per Service call, so a burst of traffic cannot keep Poll from returning.
constexpr int kEventsPerService = 4096;
// Discovery answers a host gives: this many a second, up to a burst of kAnswerBurst.
constexpr double kAnswersPerSecond = 20;
// Token bucket: after 500 ms of quiet a host regains 500 * 20 / 1000 = 10 answers, never more than
// 40 in total.
constexpr double kAnswerBurst = 40;

// enet_deinitialize is registered for exit only if initialization succeeded, and call_once runs
// this once even if several transports are built at the same time.
void InitEnetOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (enet_initialize() == 0) std::atexit(enet_deinitialize);
    });
}

// Hosts answer discovery queries from inside ENet's receive path; this table gives the answer of
// each host (ENet keeps no user data on a host).
struct Answering {
    // Token, port and session name of this host; the nonce is filled in separately for each query.
    DiscoveryAnswer answer;
    // Answers go to whatever address a query claims to come from, and an answer is larger than a
    // query: a budget keeps a host from being used to flood someone else.
    double budget = kAnswerBurst;
    // enet_time_get value of the last refill, set when the entry is made so the first refill
    // starts from creation.
    uint32_t lastMs = 0;
};
// Guards Answers(), which AnswerQueries reads and Create and Teardown change.
std::mutex g_answersMutex;
// Built on first use; an entry lives from Create until Teardown of the same host.
std::map<ENetHost*, Answering>& Answers() {
    static std::map<ENetHost*, Answering> answers;
    return answers;
}

// ENet intercept hook: returning 0 lets ENet process the datagram as protocol traffic, and
// returning 1 consumes it.
int ENET_CALLBACK AnswerQueries(ENetHost* host, ENetEvent*) {
    uint32_t nonce = 0;
    // Anything that is not a discovery query goes on to ENet unchanged.
    if (!DecodeQuery(host->receivedData, host->receivedDataLength, nonce)) return 0;
    DiscoveryAnswer answer;
    {
        std::lock_guard<std::mutex> lock(g_answersMutex);
        auto it = Answers().find(host);
        // A query reaching a host that has no entry is consumed without an answer.
        if (it == Answers().end()) return 1;
        Answering& a = it->second;
        const uint32_t now = enet_time_get();
        // Refill by elapsed time; unsigned subtraction survives the timer wrapping. For example, a
        // budget of 0.5 with 100 ms elapsed becomes 0.5 + 2 = 2.5.
        a.budget = std::min(kAnswerBurst, a.budget + (now - a.lastMs) * kAnswersPerSecond / 1000.0);
        a.lastMs = now;
        if (a.budget < 1) return 1;  // swallowed, unanswered
        a.budget -= 1;
        // The answer is copied under the lock and sent after the lock is released.
        answer = a.answer;
    }
    // Echo the querier's nonce so it can tell this answer belongs to its own listing.
    answer.nonce = nonce;
    const auto bytes = EncodeAnswer(answer);
    ENetBuffer buffer;
    buffer.data = const_cast<uint8_t*>(bytes.data());
    buffer.dataLength = bytes.size();
    // Sent straight on the host socket to the sender's address, outside any ENet peer; a send
    // failure is ignored.
    enet_socket_send(host->socket, &host->receivedAddress, &buffer, 1);
    return 1;
}

// Gives the nonce of each listing and the token of each created session.
uint32_t RandomWord() {
    std::random_device rd;
    return rd();
}

// "host" or "host:port"; numeric addresses first so a typed IP never waits for a name lookup.
bool ParseAddress(const std::string& text, uint16_t defaultPort, ENetAddress& address) {
    std::string host = text;
    uint16_t port = defaultPort;
    // Splits at the last colon, so only the text after it is read as the port.
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        host = text.substr(0, colon);
        const std::string digits = text.substr(colon + 1);
        // At most five digits keeps strtol in range; "99999" passes this check and is rejected
        // just below, and "host:" fails here.
        if (digits.empty() || digits.size() > 5 ||
            !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return false;
        const long p = std::strtol(digits.c_str(), nullptr, 10);
        if (p < 1 || p > 65535) return false;
        port = static_cast<uint16_t>(p);
    }
    while (!host.empty() && host.front() == ' ') host.erase(host.begin());
    while (!host.empty() && host.back() == ' ') host.pop_back();
    // Spaces are trimmed first, so " :80" fails here.
    if (host.empty()) return false;
    address.port = port;
    // A numeric address is parsed directly; only a name goes to the resolver, which may block.
    if (enet_address_set_host_ip(&address, host.c_str()) == 0) return true;
    return enet_address_set_host(&address, host.c_str()) == 0;
}

}  // namespace

// ENet must be initialized before any host or socket is made.
EnetTransport::EnetTransport(EnetConfig config) : config_(std::move(config)) { InitEnetOnce(); }

// Close returns at once when no session is open.
EnetTransport::~EnetTransport() { Close(); }

// Returns 0 when no host is open or the socket address cannot be read.
uint16_t EnetTransport::BoundPort() const {
    if (!host_) return 0;
    ENetAddress a;
    if (enet_socket_get_address(host_->socket, &a) != 0) return 0;
    return a.port;
}

// found_ is cleared first, so a Join afterwards sees only this listing. Internet kind queries
// address_ alone, and local kind queries every broadcast target that parses, skipping the rest
// without a message.
std::vector<std::string> EnetTransport::EnumSessions() {
    found_.clear();
    std::vector<ENetAddress> targets;
    if (kind_ == TransportKind::Internet) {
        ENetAddress a;
        if (!ParseAddress(address_, config_.port, a)) {
            Write("Unknown server address: " + address_);
            return {};
        }
        targets.push_back(a);
    } else {
        for (const auto& t : config_.broadcastTargets) {
            ENetAddress a;
            if (ParseAddress(t, config_.port, a)) targets.push_back(a);
        }
    }
    // A separate short-lived socket, so listing needs no open session.
    ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (s == ENET_SOCKET_NULL) {
        Write("Cannot list sessions: no socket");
        return {};
    }
    enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1);
    enet_socket_set_option(s, ENET_SOCKOPT_BROADCAST, 1);
    ENetAddress any;
    any.host = ENET_HOST_ANY;
    any.port = 0;
    // Port 0 lets the system pick one; answers come back to it because hosts reply to the query's
    // source address.
    enet_socket_bind(s, &any);
    // Answers without this listing's nonce, from an earlier listing or any other sender, are
    // dropped below.
    const uint32_t nonce = RandomWord();
    const auto query = EncodeQuery(nonce);
    for (const auto& t : targets) {
        ENetBuffer b;
        b.data = const_cast<uint8_t*>(query.data());
        b.dataLength = query.size();
        enet_socket_send(s, &t, &b, 1);
    }
    const uint32_t start = enet_time_get();
    // A negative listenMs becomes 0, and the loop then ends at once without reading anything.
    const uint32_t wait = static_cast<uint32_t>(std::max(0, config_.listenMs));
    for (;;) {
        const uint32_t elapsed = enet_time_get() - start;
        if (elapsed >= wait) break;
        enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
        // A wait error ends the listing; otherwise it waits at most for the time still left.
        if (enet_socket_wait(s, &condition, wait - elapsed) != 0) break;
        if (!(condition & ENET_SOCKET_WAIT_RECEIVE)) continue;
        // Drain what arrived; the number of answers kept is bounded by the time and a cap.
        for (int n = 0; n < 256; ++n) {
            uint8_t data[512];
            ENetBuffer b;
            b.data = data;
            b.dataLength = sizeof data;
            ENetAddress from;
            const int got = enet_socket_receive(s, &from, &b, 1);
            if (got <= 0) break;
            DiscoveryAnswer answer;
            if (!DecodeAnswer(data, static_cast<size_t>(got), answer) || answer.nonce != nonce)
                continue;
            // One host heard through both the broadcast and the loopback target appears once,
            // matched by token and name.
            const bool known = std::any_of(found_.begin(), found_.end(), [&](const Found& f) {
                return f.token == answer.token && f.name == answer.session;
            });
            // Kept address is the answer's sender plus the port the host advertised; at most 1000
            // entries are kept.
            if (!known && found_.size() < 1000)
                found_.push_back({answer.session, from.host, answer.port, answer.token});
        }
    }
    enet_socket_destroy(s);
    std::vector<std::string> names;
    // Names come out in arrival order; found_ is kept so Join can find the address.
    for (const auto& f : found_) names.push_back(f.name);
    return names;
}

// Any open session is closed first. An empty player name passes this check, but a host refuses an
// empty Hello.
bool EnetTransport::Open(bool create, const std::string& sessionName,
                         const std::string& playerName) {
    if (IsOpen()) Close();
    if (sessionName.empty() || sessionName.size() > SessionLimits::MaxNameBytes ||
        playerName.size() > SessionLimits::MaxNameBytes) {
        Write("Cannot open session: bad name");
        return false;
    }
    // Clears events and the lost flag left over from a previous session.
    queue_.Clear();
    lost_ = false;
    return create ? Create(sessionName, playerName) : Join(sessionName, playerName);
}

bool EnetTransport::Create(const std::string& sessionName, const std::string& playerName) {
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = config_.port;
    // bindHost must be a numeric address; empty keeps ENET_HOST_ANY.
    if (!config_.bindHost.empty() && enet_address_set_host_ip(&address, config_.bindHost.c_str()) != 0) {
        Write("Cannot create session: bad bind address " + config_.bindHost);
        return false;
    }
    // Room for a few more connections than players, so a newcomer over the limit hears why.
    host_ = enet_host_create(&address, SessionLimits::MaxPlayers + 2, 1, 0, 0);
    if (!host_) {
        Write("Cannot create session: port " + std::to_string(config_.port) + " is not free");
        return false;
    }
    // Room for a frame with MaxMessageBytes of payload plus 64 bytes; a joining client uses the
    // same limit.
    host_->maximumPacketSize = SessionLimits::MaxMessageBytes + 64;
    host_->maximumWaitingData = 1024 * 1024;
    // From here on, discovery queries that reach this host's port are answered by AnswerQueries.
    host_->intercept = AnswerQueries;
    {
        std::lock_guard<std::mutex> lock(g_answersMutex);
        Answering a;
        // The random token tells apart sessions that share a name when a listing removes
        // duplicates.
        a.answer.token = RandomWord();
        // Read after creation, so a configured port of 0 advertises the port the system really
        // chose.
        a.answer.port = BoundPort();
        a.answer.session = sessionName;
        a.lastMs = enet_time_get();
        Answers()[host_] = a;
    }
    hosting_ = true;
    sessionName_ = sessionName;
    localName_ = playerName;
    localId_ = kHostId;
    // The host is id 1, and clients are numbered from 2 upward.
    nextId_ = kHostId + 1;
    players_ = {{localId_, localName_}};
    return true;
}

// Needs a prior EnumSessions: the first entry in found_ with this name is used.
bool EnetTransport::Join(const std::string& sessionName, const std::string& playerName) {
    auto it = std::find_if(found_.begin(), found_.end(),
                           [&](const Found& f) { return f.name == sessionName; });
    if (it == found_.end()) {
        Write("Cannot join session " + sessionName + ": not found");
        return false;
    }
    host_ = enet_host_create(nullptr, 1, 1, 0, 0);
    if (!host_) {
        Write("Cannot join session " + sessionName + ": no socket");
        return false;
    }
    host_->maximumPacketSize = SessionLimits::MaxMessageBytes + 64;
    host_->maximumWaitingData = 4 * 1024 * 1024;
    ENetAddress address;
    address.host = it->host;
    address.port = it->port;
    // Only starts the handshake; the connection completes inside the service loop below.
    server_ = enet_host_connect(host_, &address, 1, 0);
    if (!server_) {
        Teardown();
        Write("Cannot join session " + sessionName + ": no connection");
        return false;
    }
    const uint32_t start = enet_time_get();
    const uint32_t wait = static_cast<uint32_t>(std::max(0, config_.connectMs));
    std::string why = "no answer";
    for (;;) {
        const uint32_t elapsed = enet_time_get() - start;
        if (elapsed >= wait) break;
        ENetEvent ev;
        // Each call waits at most the time still left, so the whole join stays within connectMs.
        const int r = enet_host_service(host_, &ev, wait - elapsed);
        if (r < 0) break;
        if (r == 0) continue;
        // As soon as the link is up, send Hello with the player name and flush it without waiting
        // for the next service call.
        if (ev.type == ENET_EVENT_TYPE_CONNECT) {
            WireFrame hello;
            hello.type = WireFrame::Hello;
            hello.text = playerName;
            SendFrame(server_, EncodeFrame(hello));
            enet_host_flush(host_);
        } else if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
            WireFrame f;
            const bool ok = DecodeFrame(ev.packet->data, ev.packet->dataLength, f);
            // The packet is released right away; f holds the decoded copy.
            enet_packet_destroy(ev.packet);
            if (!ok) continue;
            if (f.type == WireFrame::Welcome) {
                localId_ = f.id;
                localName_ = playerName;
                sessionName_ = f.text;
                players_ = f.players;
                // Makes sure the local player is listed even if the Welcome list leaves it out.
                if (std::none_of(players_.begin(), players_.end(),
                                 [&](const SessionPlayer& p) { return p.Id == localId_; }))
                    players_.push_back({localId_, localName_});
                hosting_ = false;
                return true;
            }
            if (f.type == WireFrame::Refuse) {
                why = f.text;
                break;
            }
        } else if (ev.type == ENET_EVENT_TYPE_DISCONNECT) {
            why = "the host closed the connection";
            // The peer is gone, so nothing more is sent to it.
            server_ = nullptr;
            break;
        }
    }
    // Every failure path destroys the host; frames other than Welcome and Refuse that arrive
    // before Welcome are ignored.
    Teardown();
    Write("Cannot join session " + sessionName + ": " + why);
    return false;
}

void EnetTransport::Close() {
    if (!host_) return;
    // A host sends a Del with its own id to each identified peer, then disconnect_later so that
    // frame leaves first. A client leaves politely unless its host is already lost.
    if (hosting_) {
        WireFrame del;
        del.type = WireFrame::Del;
        del.id = localId_;
        const auto bytes = EncodeFrame(del);
        for (auto& [peer, state] : peers_) {
            if (state.id != 0) SendFrame(peer, bytes);
            enet_peer_disconnect_later(peer, 0);
        }
    } else if (server_ && !lost_) {
        enet_peer_disconnect(server_, 0);
    }
    // Give the goodbyes a moment to leave; bounded whatever the peers do.
    enet_host_flush(host_);
    const uint32_t start = enet_time_get();
    ENetEvent ev;
    while (enet_time_get() - start < kCloseWaitMs) {
        // A host is done when no peer is connected; a client is done when its host link is gone.
        const bool gone = hosting_ ? host_->connectedPeers == 0
                                   : !server_ || server_->state == ENET_PEER_STATE_DISCONNECTED;
        if (gone) break;
        // Services in 10 ms steps; received packets are discarded and no events are queued.
        const int r = enet_host_service(host_, &ev, 10);
        if (r < 0) break;
        if (r > 0 && ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
    }
    // Whoever has not answered by now is told once, without waiting for an answer.
    if (hosting_) {
        for (auto& [peer, state] : peers_)
            if (peer->state != ENET_PEER_STATE_DISCONNECTED) enet_peer_disconnect_now(peer, 0);
    } else if (server_ && server_->state != ENET_PEER_STATE_DISCONNECTED) {
        enet_peer_disconnect_now(server_, 0);
    }
    Teardown();
}

// The answer entry is removed before enet_host_destroy, so the table never holds a destroyed host.
// found_, localName_ and nextId_ survive; Create resets nextId_.
void EnetTransport::Teardown() {
    if (host_) {
        {
            std::lock_guard<std::mutex> lock(g_answersMutex);
            Answers().erase(host_);
        }
        enet_host_destroy(host_);
    }
    host_ = nullptr;
    server_ = nullptr;
    hosting_ = false;
    lost_ = false;
    sessionName_.clear();
    localId_ = 0;
    players_.clear();
    peers_.clear();
    queue_.Clear();
}

void EnetTransport::SendFrame(ENetPeer* peer, const std::vector<uint8_t>& bytes) {
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    // Reliable on channel 0; if ENet does not take the packet it is freed here.
    if (packet && enet_peer_send(peer, 0, packet) != 0) enet_packet_destroy(packet);
}

// to == 0 means everyone. A client sends everything to the host, which relays it; a host sends to
// identified peers only and returns false when no peer matched.
bool EnetTransport::Send(uint32_t to, const uint8_t* data, size_t size) {
    if (!host_ || lost_ || size > SessionLimits::MaxMessageBytes) return false;
    WireFrame f;
    f.type = WireFrame::Data;
    f.id = localId_;
    f.to = to;
    f.payload.assign(data, data + size);
    const auto bytes = EncodeFrame(f);
    if (!hosting_) {
        if (!server_) return false;
        SendFrame(server_, bytes);
        return true;
    }
    bool sent = false;
    for (auto& [peer, state] : peers_) {
        if (state.id == 0 || (to != 0 && state.id != to)) continue;
        SendFrame(peer, bytes);
        sent = true;
    }
    return sent;
}

// Warns once per run of dropped events; Poll resets dropping_ after the next successful pop.
void EnetTransport::Queue(SessionEvent event) {
    if (queue_.Push(std::move(event))) return;
    if (!dropping_) Write("Message queue full: messages dropped");
    dropping_ = true;
}

std::string EnetTransport::NameOf(uint32_t id) const {
    for (const auto& p : players_)
        if (p.Id == id) return p.Name;
    return {};
}

// Shows "?" as the address when it cannot be turned into text.
std::string EnetTransport::PeerText(ENetPeer* peer) const {
    char host[64] = "?";
    enet_address_get_host_ip(&peer->address, host, sizeof host);
    return std::string(host) + ":" + std::to_string(peer->address.port);
}

// Takes in network traffic first, then hands out at most one queued event.
bool EnetTransport::Poll(SessionEvent& event) {
    if (host_) Service();
    if (!queue_.Pop(event)) return false;
    dropping_ = false;
    return true;
}

void EnetTransport::Service() {
    ENetEvent ev;
    for (int n = 0; n < kEventsPerService && host_; ++n) {
        const int r = enet_host_service(host_, &ev, 0);
        if (r <= 0) break;
        switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT:
                // A new connection starts unidentified (id 0), with its hello clock and message
                // window both starting now.
                if (hosting_) peers_[ev.peer] = PeerState{0, enet_time_get(), enet_time_get(), 0};
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                if (hosting_)
                    HostReceive(ev.peer, ev.packet->data, ev.packet->dataLength);
                else if (ev.peer == server_)
                    ClientReceive(ev.packet->data, ev.packet->dataLength);
                // Freed only after the handlers, which decode straight from the packet's data.
                enet_packet_destroy(ev.packet);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                if (hosting_) {
                    HostDropped(ev.peer);
                } else if (ev.peer == server_ && !lost_) {
                    // lost_ ensures SessionLost is queued once, and Send refuses from now on.
                    lost_ = true;
                    Queue({SessionEvent::SessionLost, {}, {}});
                }
                break;
            default: break;
        }
    }
    if (!hosting_ || !host_) return;
    // Connections that never say who they are do not keep a slot.
    const uint32_t now = enet_time_get();
    // Collected first, because erasing from peers_ while looping over it would break the loop.
    // These peers were never players, so no Del is sent for them.
    std::vector<ENetPeer*> silent;
    for (const auto& [peer, state] : peers_)
        if (state.id == 0 && now - state.connectedAt > kHelloTimeoutMs) silent.push_back(peer);
    for (ENetPeer* peer : silent) {
        peers_.erase(peer);
        enet_peer_disconnect_now(peer, 0);
    }
}

// An unidentified peer is simply forgotten. A player is removed from players_, announced to the
// other identified peers with Del, and reported as PlayerDeleted; the name is read before removal.
void EnetTransport::HostDropped(ENetPeer* peer) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    const uint32_t id = it->second.id;
    peers_.erase(it);
    if (id == 0) return;
    const std::string name = NameOf(id);
    std::erase_if(players_, [&](const SessionPlayer& p) { return p.Id == id; });
    WireFrame del;
    del.type = WireFrame::Del;
    del.id = id;
    const auto bytes = EncodeFrame(del);
    for (auto& [other, state] : peers_)
        if (state.id != 0) SendFrame(other, bytes);
    Queue({SessionEvent::PlayerDeleted, {id, name}, {}});
}

void EnetTransport::HostReceive(ENetPeer* peer, const uint8_t* data, size_t size) {
    auto it = peers_.find(peer);
    if (it == peers_.end()) return;
    PeerState& state = it->second;
    WireFrame f;
    // A new peer must send Hello first and an identified peer must never send it again; either
    // mismatch disconnects.
    if (!DecodeFrame(data, size, f) || (state.id == 0) != (f.type == WireFrame::Hello)) {
        Write("Bad data from " + PeerText(peer) + ": disconnected");
        HostDropped(peer);
        enet_peer_disconnect_now(peer, 0);
        return;
    }
    if (f.type == WireFrame::Hello) {
        // players_ includes the host. The extra connection slots from Create let this refusal
        // reach the newcomer.
        if (f.text.empty() || static_cast<int>(players_.size()) >= SessionLimits::MaxPlayers) {
            WireFrame refuse;
            refuse.type = WireFrame::Refuse;
            refuse.text = f.text.empty() ? "no player name" : "the session is full";
            SendFrame(peer, EncodeFrame(refuse));
            // Erased now, so its later disconnect event finds nothing in HostDropped.
            peers_.erase(it);
            enet_peer_disconnect_later(peer, 0);
            return;
        }
        // nextId_ only grows, so ids are not reused within a session.
        state.id = nextId_++;
        players_.push_back({state.id, f.text});
        WireFrame welcome;
        welcome.type = WireFrame::Welcome;
        welcome.id = state.id;
        welcome.text = sessionName_;
        // The newcomer's Welcome lists every player, itself included.
        welcome.players = players_;
        SendFrame(peer, EncodeFrame(welcome));
        WireFrame add;
        add.type = WireFrame::Add;
        add.id = state.id;
        add.text = f.text;
        const auto bytes = EncodeFrame(add);
        // Others learn of the newcomer through Add; the newcomer already has the full list.
        for (auto& [other, s] : peers_)
            if (other != peer && s.id != 0) SendFrame(other, bytes);
        Queue({SessionEvent::PlayerAdded, {state.id, f.text}, {}});
        return;
    }
    if (f.type != WireFrame::Data) {
        Write("Bad data from " + PeerText(peer) + ": disconnected");
        HostDropped(peer);
        enet_peer_disconnect_now(peer, 0);
        return;
    }
    // A peer that floods the session is cut off before it can swamp everybody else.
    const uint32_t now = enet_time_get();
    // Fixed one-second windows: the count restarts once 1000 ms have passed since the window
    // began.
    if (now - state.windowStart >= 1000) {
        state.windowStart = now;
        state.count = 0;
    }
    if (++state.count > SessionLimits::MaxMessagesPerSecond) {
        Write(NameOf(state.id) + " sent too many messages: disconnected");
        HostDropped(peer);
        enet_peer_disconnect_now(peer, 0);
        return;
    }
    const uint32_t from = state.id;
    const SessionPlayer sender{from, NameOf(from)};
    f.id = from;  // a client cannot speak for another
    // The host itself receives broadcasts and messages sent to its id.
    if (f.to == 0 || f.to == localId_) Queue({SessionEvent::Message, sender, f.payload});
    // Messages for the host or for the sender itself are not relayed.
    if (f.to == localId_ || f.to == from) return;
    const auto bytes = EncodeFrame(f);
    for (auto& [other, s] : peers_) {
        // Relays to identified peers other than the sender, and only to the addressee when one is
        // named.
        if (other == peer || s.id == 0 || (f.to != 0 && s.id != f.to)) continue;
        SendFrame(other, bytes);
    }
}

// Frames come only from the host; a bad frame is logged and dropped, and the link stays up.
void EnetTransport::ClientReceive(const uint8_t* data, size_t size) {
    WireFrame f;
    if (!DecodeFrame(data, size, f)) {
        Write("Bad data from the session host: ignored");
        return;
    }
    switch (f.type) {
        case WireFrame::Add:
            // Adds only unknown nonzero ids, and caps the list at 256 players.
            if (NameOf(f.id).empty() && f.id != 0 && players_.size() < 256) {
                players_.push_back({f.id, f.text});
                Queue({SessionEvent::PlayerAdded, {f.id, f.text}, {}});
            }
            break;
        case WireFrame::Del: {
            auto it = std::find_if(players_.begin(), players_.end(),
                                   [&](const SessionPlayer& p) { return p.Id == f.id; });
            // Del for an unknown id or for the local player is ignored; a Del for the host's id
            // removes it like any other player.
            if (it == players_.end() || f.id == localId_) break;
            const SessionPlayer gone = *it;
            players_.erase(it);
            Queue({SessionEvent::PlayerDeleted, gone, {}});
            break;
        }
        case WireFrame::Data: {
            // Only players the host announced speak in the session.
            const std::string name = NameOf(f.id);
            if (f.id == 0 || f.id == localId_ ||
                std::none_of(players_.begin(), players_.end(),
                             [&](const SessionPlayer& p) { return p.Id == f.id; }))
                break;
            // Payload is moved into the event, since f is not used again.
            Queue({SessionEvent::Message, {f.id, name}, std::move(f.payload)});
            break;
        }
        // Hello, Welcome and Refuse arriving after the join are ignored.
        default: break;
    }
}

}  // namespace dl2
