// The session transports: the in-process hub and ENet on the loopback interface.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <enet/enet.h>

#include "platform/net/EnetTransport.h"
#include "platform/net/HubTransport.h"
#include "platform/net/WireFrame.h"

namespace dl2 {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }
std::string Text(const std::vector<uint8_t>& b) { return {b.begin(), b.end()}; }

// Records everything polled from one transport, plus its log lines, so tests can compare short
// readable strings instead of raw events.
struct Collected {
    std::vector<SessionEvent> events;
    std::vector<std::string> log;
    // Renders event i as "msg <sender> <payload>", "add <name>", "del <name>" or "lost". The
    // trailing "?" is reached only for a kind outside these four.
    std::string Describe(size_t i) const {
        const auto& e = events[i];
        switch (e.kind) {
            case SessionEvent::Message: return "msg " + e.player.Name + " " + Text(e.data);
            case SessionEvent::PlayerAdded: return "add " + e.player.Name;
            case SessionEvent::PlayerDeleted: return "del " + e.player.Name;
            case SessionEvent::SessionLost: return "lost";
        }
        return "?";
    }
    std::vector<std::string> All() const {
        std::vector<std::string> out;
        for (size_t i = 0; i < events.size(); ++i) out.push_back(Describe(i));
        return out;
    }
    // Linear scan: true if any event, at any position, describes as exactly this string.
    bool Has(const std::string& what) const {
        for (size_t i = 0; i < events.size(); ++i)
            if (Describe(i) == what) return true;
        return false;
    }
};

// Routes the transport's Log callback into c.log. It captures c by reference, so each later log
// line lands in that Collected.
void Attach(ISessionTransport& t, Collected& c) {
    t.Log = [&c](const std::string& line) { c.log.push_back(line); };
}

// Polls until Poll reports nothing more and appends the events in arrival order, so a test sees
// what has arrived so far.
void Drain(ISessionTransport& t, Collected& c) {
    SessionEvent e;
    while (t.Poll(e)) c.events.push_back(std::move(e));
}

// Polls every transport until the condition holds or two seconds passed.
bool PumpUntil(std::vector<std::pair<ISessionTransport*, Collected*>> all,
               const std::function<bool()>& done) {
    // The deadline is taken from steady_clock, so changes to the wall clock cannot shorten or
    // stretch the two seconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < end) {
        for (auto& [t, c] : all) Drain(*t, *c);
        if (done()) return true;
        // The short sleep between rounds gives packets time to travel instead of spinning on empty
        // polls.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The condition is checked once more after time runs out, so the result reflects the last
    // state that was drained.
    return done();
}

// Listing and joining wait for the host, which answers only while it is polled: poll it meanwhile.
template <class F>
void WhilePolling(ISessionTransport& host, Collected& c, F&& work) {
    // Atomic because the worker thread writes it while this thread reads it in the loop below.
    std::atomic<bool> done{false};
    // The work runs on a second thread because it blocks until the host answers, and the host
    // answers only when this thread drains it.
    std::thread t([&] {
        work();
        done = true;
    });
    while (!done) {
        Drain(host, c);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Joined only after the flag is seen. Once joined, whatever the work wrote (a listing, a join
    // result) is visible here.
    t.join();
}

// Sends the string's bytes unchanged. Destination 0 reaches every other player, as the tests below
// show: a sender never gets its own message back.
void SendText(ISessionTransport& t, uint32_t to, const std::string& s) {
    const auto b = Bytes(s);
    t.Send(to, b.data(), b.size());
}

TEST(HubTransport, CreateJoinMessagesAndLeave) {
    InProcessHub hub;
    auto host = hub.CreateEndpoint();
    auto a = hub.CreateEndpoint();
    auto b = hub.CreateEndpoint();
    Collected ch, ca, cb;
    ASSERT_TRUE(host->Open(true, "DM - Arena - 4", "Host"));
    // A session name can be hosted only once on the hub.
    EXPECT_FALSE(a->Open(true, "DM - Arena - 4", "Other")) << "a second session of the same name";
    EXPECT_EQ(a->EnumSessions(), std::vector<std::string>{"DM - Arena - 4"});
    ASSERT_TRUE(a->Open(false, "DM - Arena - 4", "Anna"));
    ASSERT_TRUE(b->Open(false, "DM - Arena - 4", "Bert"));
    EXPECT_FALSE(hub.CreateEndpoint()->Open(false, "missing", "X"));
    // The host's player list counts the host itself: Host, Anna and Bert make 3.
    EXPECT_EQ(host->Players().size(), 3u);
    EXPECT_NE(a->LocalId(), b->LocalId());

    SendText(*a, 0, "one");
    SendText(*a, 0, "two");
    SendText(*host, b->LocalId(), "private");
    Drain(*host, ch);
    Drain(*a, ca);
    Drain(*b, cb);
    // The host sees both joins, then Anna's messages in send order. Anna sees only Bert's join,
    // since she joined before him, and never her own broadcasts.
    EXPECT_EQ(ch.All(), (std::vector<std::string>{"add Anna", "add Bert", "msg Anna one", "msg Anna two"}));
    EXPECT_EQ(ca.All(), (std::vector<std::string>{"add Bert"}));
    // Bert was already in the session when Anna broadcast, so he gets both of her messages as well
    // as the host's message addressed to his id.
    EXPECT_EQ(cb.All(), (std::vector<std::string>{"msg Anna one", "msg Anna two", "msg Host private"}));

    a->Close();
    Drain(*host, ch);
    Drain(*b, cb);
    EXPECT_TRUE(ch.Has("del Anna"));
    EXPECT_TRUE(cb.Has("del Anna"));

    host->Close();
    // Cleared so the expected list below holds only what follows the host's close.
    cb.events.clear();
    Drain(*b, cb);
    // When the host leaves, the client first sees the host deleted, then loses the session. After
    // that it is closed and lists no sessions.
    EXPECT_EQ(cb.All(), (std::vector<std::string>{"del Host", "lost"}));
    EXPECT_FALSE(b->IsOpen());
    EXPECT_TRUE(b->EnumSessions().empty());
}

TEST(HubTransport, CrashedClientIsSeenLeavingAndTheQueueIsBounded) {
    InProcessHub hub;
    auto host = hub.CreateEndpoint();
    auto a = hub.CreateEndpoint();
    Collected ch;
    Attach(*host, ch);
    ASSERT_TRUE(host->Open(true, "S", "Host"));
    ASSERT_TRUE(a->Open(false, "S", "Anna"));
    for (size_t i = 0; i < SessionLimits::MaxQueuedEvents + 100; ++i) SendText(*a, 0, "x");
    // Leaves without Close; the host must still learn that Anna is gone.
    a->Vanish();
    Drain(*host, ch);
    // The flood was cut at the bound, and the leave still came through.
    EXPECT_EQ(ch.events.size(), SessionLimits::MaxQueuedEvents + 1);
    EXPECT_EQ(ch.Describe(ch.events.size() - 1), "del Anna");
    EXPECT_EQ(ch.log, std::vector<std::string>{"Message queue full: messages dropped"});
}

TEST(HubTransport, FullSessionRefusesTheTwentyFirst) {
    InProcessHub hub;
    std::vector<std::unique_ptr<HubTransport>> all;
    // The host counts toward MaxPlayers, so joins 1 to MaxPlayers-1 fill the session and the next
    // endpoint is refused.
    for (int i = 0; i < SessionLimits::MaxPlayers + 1; ++i) all.push_back(hub.CreateEndpoint());
    ASSERT_TRUE(all[0]->Open(true, "S", "P0"));
    for (int i = 1; i < SessionLimits::MaxPlayers; ++i)
        ASSERT_TRUE(all[i]->Open(false, "S", "P" + std::to_string(i)));
    EXPECT_FALSE(all.back()->Open(false, "S", "late"));
}

EnetConfig LoopbackConfig(uint16_t port) {
    EnetConfig c;
    c.port = port;
    c.bindHost = "127.0.0.1";
    c.broadcastTargets = {"127.0.0.1"};
    c.listenMs = 200;
    c.connectMs = 2000;
    return c;
}

TEST(EnetTransport, CreateDiscoverJoinExchangeAndLeaveOnLoopback) {
    EnetTransport host(LoopbackConfig(0));  // the system picks a free port
    Collected ch, ca, cb;
    Attach(host, ch);
    ASSERT_TRUE(host.Open(true, "DM - Loop - 4", "Host")) << (ch.log.empty() ? "" : ch.log[0]);
    // The port the system actually chose; the clients are configured with it so that they find
    // this host.
    const uint16_t port = host.BoundPort();
    ASSERT_NE(port, 0);

    EnetTransport a(LoopbackConfig(port)), b(LoopbackConfig(port));
    Attach(a, ca);
    Attach(b, cb);
    // Discovery by query, answered by the host on its own port.
    std::vector<std::string> found;
    WhilePolling(host, ch, [&] { found = a.EnumSessions(); });
    EXPECT_EQ(found, std::vector<std::string>{"DM - Loop - 4"});
    auto joinWhilePolling = [&](EnetTransport& who, const std::string& name) {
        bool ok = false;
        WhilePolling(host, ch, [&] { ok = who.Open(false, "DM - Loop - 4", name); });
        return ok;
    };
    ASSERT_TRUE(joinWhilePolling(a, "Anna"));
    EXPECT_EQ(a.SessionName(), "DM - Loop - 4");
    // The internet kind lists the sessions of a typed address.
    b.SetKind(TransportKind::Internet);
    b.SetAddress("127.0.0.1:" + std::to_string(port));
    WhilePolling(host, ch, [&] { found = b.EnumSessions(); });
    EXPECT_EQ(found, std::vector<std::string>{"DM - Loop - 4"});
    ASSERT_TRUE(joinWhilePolling(b, "Bert"));

    auto all = std::vector<std::pair<ISessionTransport*, Collected*>>{{&host, &ch}, {&a, &ca}, {&b, &cb}};
    // Anna learns of Bert only through the host, so all three transports are pumped until that add
    // reaches her.
    ASSERT_TRUE(PumpUntil(all, [&] { return ca.Has("add Bert"); }));
    EXPECT_EQ(a.Players().size(), 3u);

    // Ordered delivery per sender, relayed through the host.
    for (int i = 0; i < 50; ++i) SendText(a, 0, "s" + std::to_string(i));
    SendText(host, b.LocalId(), "to Bert");
    SendText(b, host.LocalId(), "to Host");
    ASSERT_TRUE(PumpUntil(all, [&] { return cb.Has("msg Anna s49") && ch.Has("msg Anna s49") && ch.Has("msg Bert to Host") && cb.Has("msg Host to Bert"); }));
    std::vector<std::string> seq;
    // rfind(..., 0) == 0 is a prefix test. Only Anna's messages are kept, in arrival order, so
    // their order can be checked against the send order.
    for (size_t i = 0; i < cb.events.size(); ++i)
        if (cb.Describe(i).rfind("msg Anna", 0) == 0) seq.push_back(cb.Describe(i));
    ASSERT_EQ(seq.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(seq[i], "msg Anna s" + std::to_string(i));
    // Bert's message was addressed to the host's id, so Anna must not see it.
    EXPECT_FALSE(ca.Has("msg Bert to Host")) << "a message to one id reaches only that id";

    // Leaving: the others see the player go.
    a.Close();
    ASSERT_TRUE(PumpUntil(all, [&] { return ch.Has("del Anna") && cb.Has("del Anna"); }))
        << ::testing::PrintToString(ch.All()) << ::testing::PrintToString(cb.All());
    // The host closing: the client sees its host leave, then loses the session.
    WhilePolling(b, cb, [&] { host.Close(); });
    // The delete of the host may already have arrived before "lost"; either way both must be
    // present.
    ASSERT_TRUE(PumpUntil({{&b, &cb}}, [&] { return cb.Has("lost"); }));
    EXPECT_TRUE(cb.Has("del Host"));
}

TEST(EnetTransport, FloodingClientIsDisconnected) {
    EnetTransport host(LoopbackConfig(0));
    Collected ch, ca;
    Attach(host, ch);
    ASSERT_TRUE(host.Open(true, "Flood", "Host"));
    EnetTransport a(LoopbackConfig(host.BoundPort()));
    Attach(a, ca);
    bool ok = false;
    WhilePolling(host, ch, [&] {
        // Listing comes first: Open without a prior listing fails as not found, as shown by
        // JoinWithoutListingOrHostFailsInBoundedTime.
        a.EnumSessions();
        ok = a.Open(false, "Flood", "Noisy");
    });
    ASSERT_TRUE(ok);
    // Fifty messages beyond the per-second limit, all sent at once.
    for (int i = 0; i < SessionLimits::MaxMessagesPerSecond + 50; ++i) SendText(a, 0, "spam");
    ASSERT_TRUE(PumpUntil({{&host, &ch}, {&a, &ca}}, [&] { return ch.Has("del Noisy"); }));
    EXPECT_EQ(ch.log, std::vector<std::string>{"Noisy sent too many messages: disconnected"});
    size_t delivered = 0;
    for (const auto& e : ch.events) delivered += e.kind == SessionEvent::Message;
    // Only messages up to the limit are delivered before the sender is cut off; the client then
    // sees its own session lost.
    EXPECT_LE(delivered, static_cast<size_t>(SessionLimits::MaxMessagesPerSecond));
    ASSERT_TRUE(PumpUntil({{&a, &ca}}, [&] { return ca.Has("lost"); }));
}

TEST(EnetTransport, AQueryFloodGetsABoundedNumberOfAnswers) {
    EnetTransport host(LoopbackConfig(0));
    Collected ch;
    Attach(host, ch);
    ASSERT_TRUE(host.Open(true, "Quiet", "Host"));
    ENetAddress to;
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = host.BoundPort();
    // A raw datagram socket sends discovery queries straight to the host's port, outside any
    // EnetTransport, so the answers it gets back can be counted.
    ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    ASSERT_NE(s, ENET_SOCKET_NULL);
    enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1);
    // A large receive buffer keeps answers from being lost in the socket before drain() reads
    // them, so the count reflects what the host sent.
    enet_socket_set_option(s, ENET_SOCKOPT_RCVBUF, 1 << 20);
    ENetAddress any{ENET_HOST_ANY, 0};
    enet_socket_bind(s, &any);
    const auto query = EncodeQuery(7);
    int answers = 0;
    auto drain = [&] {
        uint8_t data[512];
        ENetBuffer b{data, sizeof data};
        ENetAddress from;
        while (enet_socket_receive(s, &from, &b, 1) > 0) ++answers;
    };
    // A thousand queries in well under a second, read by the host as they come.
    for (int i = 0; i < 1000; ++i) {
        ENetBuffer b{const_cast<uint8_t*>(query.data()), query.size()};
        enet_socket_send(s, &to, &b, 1);
        // The host is polled every 50 sends, so it reads the queries while they are still
        // arriving.
        if (i % 50 == 0) Drain(host, ch);
    }
    for (int i = 0; i < 20; ++i) Drain(host, ch);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    drain();
    enet_socket_destroy(s);
    EXPECT_GE(answers, 1);
    // A thousand queries yield at most 80 answers; the host bounds how many queries it answers.
    EXPECT_LE(answers, 80);
    // A player listing sessions a moment later is still answered.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EnetTransport a(LoopbackConfig(host.BoundPort()));
    std::vector<std::string> found;
    WhilePolling(host, ch, [&] { found = a.EnumSessions(); });
    EXPECT_EQ(found, std::vector<std::string>{"Quiet"});
}

TEST(EnetTransport, JoinWithoutListingOrHostFailsInBoundedTime) {
    EnetTransport a(LoopbackConfig(9));
    Collected ca;
    Attach(a, ca);
    // No prior listing found this session, so Open fails at once and logs one line.
    EXPECT_FALSE(a.Open(false, "Nowhere", "Anna"));
    EXPECT_EQ(ca.log, std::vector<std::string>{"Cannot join session Nowhere: not found"});
    a.SetKind(TransportKind::Internet);
    a.SetAddress("127.0.0.1:notaport");
    // A port that is not a number gives an empty list rather than an error.
    EXPECT_TRUE(a.EnumSessions().empty());
}

// The wire frames: each decoder refuses what does not add up.
TEST(WireFrame, RoundTripsAndRefusesMalformedFrames) {
    WireFrame w;
    w.type = WireFrame::Welcome;
    w.id = 7;
    w.text = "DM - X - 4";
    w.players = {{1, "Host"}, {7, "Anna"}};
    auto bytes = EncodeFrame(w);
    WireFrame back;
    ASSERT_TRUE(DecodeFrame(bytes.data(), bytes.size(), back));
    EXPECT_EQ(back.id, 7u);
    EXPECT_EQ(back.players.size(), 2u);
    EXPECT_EQ(back.players[1].Name, "Anna");
    // Every proper prefix is refused, from the empty one up to one byte short.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_FALSE(DecodeFrame(bytes.data(), cut, back)) << "cut at " << cut;
    // The decoder needs an exact length, so even one extra byte is refused.
    bytes.push_back(0);
    EXPECT_FALSE(DecodeFrame(bytes.data(), bytes.size(), back)) << "trailing byte";

    const std::vector<std::vector<uint8_t>> bad = {
        {},
        {0},
        {99, 1, 2},
        {WireFrame::Hello, 2, 1, 'x'},           // another protocol version
        {WireFrame::Hello, 1, 200, 'x'},         // name longer than the frame
        {WireFrame::Welcome, 1, 0, 0, 0, 0, 65}, // 65 players promised
        {WireFrame::Del, 1, 0},
    };
    for (const auto& b : bad) EXPECT_FALSE(DecodeFrame(b.data(), b.size(), back));
    // A Data frame whose payload is one byte over MaxMessageBytes is refused.
    std::vector<uint8_t> huge = {WireFrame::Data, 1, 0, 0, 0, 0, 0, 0, 0};
    huge.resize(huge.size() + SessionLimits::MaxMessageBytes + 1);
    EXPECT_FALSE(DecodeFrame(huge.data(), huge.size(), back));

    // A query round trip keeps its nonce: 42 in, 42 out.
    uint32_t nonce = 0;
    const auto q = EncodeQuery(42);
    ASSERT_TRUE(DecodeQuery(q.data(), q.size(), nonce));
    EXPECT_EQ(nonce, 42u);
    DiscoveryAnswer a{42, 9, 27460, "S"}, ab;
    const auto ans = EncodeAnswer(a);
    ASSERT_TRUE(DecodeAnswer(ans.data(), ans.size(), ab));
    EXPECT_EQ(ab.session, "S");
    // An answer one byte short is refused.
    EXPECT_FALSE(DecodeAnswer(ans.data(), ans.size() - 1, ab));
}

}  // namespace
}  // namespace dl2
