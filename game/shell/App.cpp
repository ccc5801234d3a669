#include "game/shell/App.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/DumpTool.h"
#include "game/menu/Menu.h"
#include "game/objects/PlayerShip.h"
#include "game/network/Network.h"
#include "game/shell/Log.h"
#include "game/shell/Main.h"
#include "game/shell/UserData.h"
#include "platform/DataPath.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/net/EnetTransport.h"
#include "platform/net/HubTransport.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/sdl/WindowIcon.h"

namespace dl2 {

namespace {

std::atomic<bool> g_stopRequested{false};  // set from a signal handler: the only process-wide flag

volatile std::sig_atomic_t g_stopSignal = 0;

// Loading does not look at the flag: whatever is still running a second later ends as the
// signal's default would have ended it.
void OnStopSignal(int sig) {
    g_stopRequested = true;
    g_stopSignal = sig;
    alarm(1);
}

void OnStopOverdue(int) {
    const int sig = g_stopSignal ? int(g_stopSignal) : SIGTERM;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

const char* const kUsage =
    "valid options: -dev, --data DIR, --headless, --frames N, --tick MS, --seed N, --print-log, "
    "--screenshot FILE.png, --start MODE[:DIFFICULTY[:SHIP1[:SHIP2[:TWO]]]], --script FILE, "
    "--dump-state, --dump-map FILE, --dump-mesh FILE, --max-fps N, --window-size WxH, "
    "--net-demo N, --host NAME, --join NAME, --address HOST[:PORT], --port N, --player NAME, --bot";

struct CommandLine {
    std::string dataDir;
    bool headless = false;
    long long frames = -1;
    int tickMs = 0;
    bool hasSeed = false;
    uint64_t seed = 0;
    bool printLog = false;
    std::string screenshot;
    bool hasStart = false;
    std::string start;
    std::string scriptFile;
    bool dumpState = false;
    std::string dumpMap, dumpMesh;
    long long maxFps = -1;  // -1: paced to the display where the swap does not wait for it
    int netDemo = 0;        // players of a headless network match in this process
    bool hasHost = false, hasJoin = false;
    std::string host, join, address, player;
    int port = 0;
    bool bot = false;
    int windowWidth = 0, windowHeight = 0;  // 0: the game's own window size
};

long long ParseNumber(const std::string& option, const std::string& text, long long min) {
    long long v = 0;
    if (!ParseWholeNumber(text, min, LLONG_MAX, v))
        throw std::runtime_error("option " + option + " needs a whole number of at least " +
                                 std::to_string(min) + ", got '" + text + "'");
    return v;
}

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
    CommandLine cl;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= args.size()) throw std::runtime_error("option " + a + " needs a value");
            return args[++i];
        };
        std::string lower = a;
        for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (lower == "-dev") continue;  // the game's own switch, read by the main form
        if (a == "--data") cl.dataDir = value();
        else if (a == "--headless") cl.headless = true;
        else if (a == "--frames") cl.frames = ParseNumber(a, value(), 0);
        else if (a == "--tick") cl.tickMs = static_cast<int>(ParseNumber(a, value(), 1));
        else if (a == "--seed") {
            cl.hasSeed = true;
            cl.seed = static_cast<uint64_t>(ParseNumber(a, value(), 0));
        } else if (a == "--print-log") cl.printLog = true;
        else if (a == "--screenshot") cl.screenshot = value();
        else if (a == "--start") {
            cl.hasStart = true;
            cl.start = value();
        } else if (a == "--script") cl.scriptFile = value();
        else if (a == "--dump-state") cl.dumpState = true;
        else if (a == "--dump-map") cl.dumpMap = value();
        else if (a == "--dump-mesh") cl.dumpMesh = value();
        else if (a == "--max-fps") cl.maxFps = ParseNumber(a, value(), 0);
        else if (a == "--window-size") {
            const std::string v = value();
            const size_t x = v.find('x');
            if (x == std::string::npos) throw std::runtime_error("option --window-size needs WxH");
            cl.windowWidth = static_cast<int>(ParseNumber(a, v.substr(0, x), 1));
            cl.windowHeight = static_cast<int>(ParseNumber(a, v.substr(x + 1), 1));
            if (cl.windowWidth > 16384 || cl.windowHeight > 16384)
                throw std::runtime_error("option --window-size is limited to 16384x16384");
        }
        else if (a == "--net-demo") {
            cl.netDemo = static_cast<int>(ParseNumber(a, value(), 2));
            if (cl.netDemo > 16) throw std::runtime_error("--net-demo takes 2 to 16 players");
        } else if (a == "--host") {
            cl.hasHost = true;
            cl.host = value();
        } else if (a == "--join") {
            cl.hasJoin = true;
            cl.join = value();
        } else if (a == "--address") cl.address = value();
        else if (a == "--port") {
            cl.port = static_cast<int>(ParseNumber(a, value(), 1));
            if (cl.port > 65535) throw std::runtime_error("--port takes 1 to 65535");
        } else if (a == "--player") cl.player = value();
        else if (a == "--bot") cl.bot = true;
        else throw std::runtime_error("unknown option '" + a + "'");
    }
    if (cl.hasHost && cl.hasJoin) throw std::runtime_error("--host and --join exclude each other");
    if (cl.netDemo && (cl.hasHost || cl.hasJoin))
        throw std::runtime_error("--net-demo runs its own session; no --host or --join with it");
    if (cl.hasJoin && cl.join.empty()) throw std::runtime_error("--join needs a session name");
    return cl;
}

struct StartRequest {
    int mode = 0, difficulty = 1, two = 0;
    std::string ship1, ship2;
    bool randomShip1 = true, randomShip2 = true;
};

StartRequest ParseStart(const std::string& text) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : text) {
        if (c == ':') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    if (parts.size() > 5) throw std::runtime_error("--start takes at most five fields");
    StartRequest r;
    r.mode = static_cast<int>(ParseNumber("--start MODE", parts[0], 0));
    if (r.mode > 255) throw std::runtime_error("--start MODE must be 0..255");
    if (parts.size() > 1 && !parts[1].empty())
        r.difficulty = static_cast<int>(ParseNumber("--start DIFFICULTY", parts[1], 0));
    if (parts.size() > 2 && !parts[2].empty()) {
        r.ship1 = parts[2];
        r.randomShip1 = false;
    }
    if (parts.size() > 3 && !parts[3].empty()) {
        r.ship2 = parts[3];
        r.randomShip2 = false;
    }
    if (parts.size() > 4 && !parts[4].empty())
        r.two = static_cast<int>(ParseNumber("--start TWO", parts[4], 0)) ? 1 : 0;
    return r;
}

std::string ExecutableFolder(const std::string& argv0) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) exe = std::filesystem::absolute(argv0, ec);
    return exe.parent_path().string();
}

// Does a listed session name belong to the one asked for: the full name, or the server name in it
// ("Arena" for "DM - Arena - 4").
bool SessionMatches(const std::string& listed, const std::string& asked) {
    if (listed == asked) return true;
    const size_t first = listed.find(" - ");
    const size_t last = listed.rfind(" - ");
    return first != std::string::npos && last > first &&
           listed.substr(first + 3, last - first - 3) == asked;
}

// One server and count - 1 clients in this process over the in-process hub, each flown by the
// computer pilot, headless, for the frames asked; the state of every game at the end.
int RunNetDemo(const CommandLine& cl, const std::vector<std::string>& args, std::ostream& out) {
    struct Game {
        HeadlessPlatform platform;
        TLogForm log;
        std::unique_ptr<TMainForm> form;
    };
    const int tick = cl.tickMs > 0 ? cl.tickMs : 10;
    const long long frames = cl.frames >= 0 ? cl.frames : 3000;
    const uint64_t seed = cl.hasSeed ? cl.seed
                                     : static_cast<uint64_t>(
                                           std::chrono::system_clock::now().time_since_epoch().count());
    const std::string exeDir = ExecutableFolder(args.empty() ? std::string() : args[0]);
    InProcessHub hub;
    std::vector<std::unique_ptr<Game>> games;
    for (int i = 0; i < cl.netDemo; ++i) {
        auto g = std::make_unique<Game>();
        g->platform.Recording().SetCountOnly(true);
        if (cl.printLog && i == 0) g->log.EchoTo(&out);
        GameOptions options;
        options.DataDir = cl.dataDir;
        options.HasSeed = true;
        options.Seed = seed + static_cast<uint64_t>(i);
        g->form = std::make_unique<TMainForm>(g->platform, g->log, options);
        TMainForm& form = *g->form;
        form.DXPlay = hub.CreateEndpoint();
        form.FormShow(args, exeDir);
        form.TimerTimer();
        if (!form.Menu || !form.Players[0]) return 1;
        form.Players[0]->PlayerName = "Pilot " + std::to_string(i + 1);
        const auto& ships = form.Menu->Ships;
        if (!ships.empty()) form.NetShipFile = ships[form.Rng.Next(static_cast<int64_t>(ships.size()))];
        games.push_back(std::move(g));
    }
    TMainForm& server = *games[0]->form;
    server.MaxNetPlayers = std::max(cl.netDemo, 2);
    server.NetStartServer("Demo");
    const std::string session = server.SessionOpen() ? server.DXPlay->SessionName() : std::string();
    for (size_t i = 1; i < games.size(); ++i) games[i]->form->NetJoinSession(session);

    uint64_t clock = 0, lastNetwork = 0;
    for (long long f = 0; f < frames && !g_stopRequested; ++f) {
        for (auto& g : games) {
            TMainForm& form = *g->form;
            form.GameTimerTimer(tick);
            // Every machine's pilot takes over once its game has started.
            if (form.GameRunning && !form.Players[0]->IsBot) form.Players[0]->IsBot = true;
        }
        clock += static_cast<uint64_t>(tick);
        if (clock - lastNetwork >= 100) {
            lastNetwork = clock;
            for (auto& g : games) g->form->NetworkTimerTimer();
        }
    }
    if (cl.dumpState) {
        nlohmann::json all = nlohmann::json::array();
        for (auto& g : games) all.push_back(DumpState(*g->form, frames, clock));
        out << nlohmann::json{{"games", all}, {"frames", frames}, {"clockMs", clock}}.dump() << "\n";
    }
    // Sessions end; the settings of the player are not touched by a demonstration.
    for (auto& g : games) g->form->CloseSession();
    return 0;
}

}  // namespace

int RunDriftlance(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    CommandLine cl;
    StartRequest start;
    std::vector<ScriptEvent> script;
    try {
        cl = ParseCommandLine(args);
        if (cl.hasStart) start = ParseStart(cl.start);
        if (!cl.scriptFile.empty()) {
            std::string text;
            if (!ReadWholeFile(cl.scriptFile, text))
                throw std::runtime_error("cannot read script file '" + cl.scriptFile + "'");
            script = ParseScript(text);
        }
    } catch (const std::exception& e) {
        err << "driftlance2: " << e.what() << "\n" << kUsage << "\n";
        return 2;
    }
    if (!cl.dumpMap.empty()) return RunDumpMap(cl.dumpMap, out);
    if (!cl.dumpMesh.empty()) return RunDumpMesh(cl.dumpMesh, out);
    // An installed game reads a read-only data folder and writes in a folder of the player's own.
    if (cl.dataDir.empty()) {
        std::string note;
        const std::string exeDir = ExecutableFolder(args.empty() ? std::string() : args[0]);
        const std::string chosen =
            ChooseDataFolder(exeDir, [](const char* name) { return std::getenv(name); }, note);
        if (!note.empty()) err << "driftlance2: " << note << "\n";
        if (chosen != exeDir) cl.dataDir = chosen;
    }

    std::signal(SIGALRM, OnStopOverdue);
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    if (cl.netDemo) return RunNetDemo(cl, args, out);

    std::unique_ptr<IPlatform> platform;
    if (cl.headless) {
        auto headless = cl.windowWidth > 0
                            ? std::make_unique<HeadlessPlatform>(cl.windowWidth, cl.windowHeight)
                            : std::make_unique<HeadlessPlatform>();
        // Nobody looks at the calls of a headless run: count them, keep nothing.
        headless->Recording().SetCountOnly(true);
        platform = std::move(headless);
    } else {
        try {
            const std::string dataDir = cl.dataDir.empty()
                                            ? ExecutableFolder(args.empty() ? "" : args[0])
                                            : cl.dataDir;
            auto sdl = std::make_unique<SdlPlatform>(
                ResolveDataPath(dataDir, "\\Data\\Font\\LiberationMono-Bold.ttf"), cl.windowWidth,
                cl.windowHeight);
            sdl->SetUnattended(cl.frames >= 0 || !cl.scriptFile.empty());
            SetWindowIconFromPng(sdl->Window(),
                                 WindowIconFile(ExecutableFolder(args.empty() ? "" : args[0]), dataDir));
            platform = std::move(sdl);
        } catch (const std::exception& e) {
            err << "driftlance2: cannot open the game window: " << e.what()
                << " (use --headless to run without a display)\n";
            return 1;
        }
    }

    TLogForm log;
    if (cl.printLog) log.EchoTo(&out);
    GameOptions options;
    options.DataDir = cl.dataDir;
    options.HasSeed = cl.hasSeed;
    options.Seed = cl.seed;
    TMainForm form(*platform, log, options);
    // Reading every frame back costs a copy of the frame; only a screenshot needs it.
    platform->Surface().KeepFrames(!cl.screenshot.empty());

    bool quit = false;
    auto dispatchOne = [&](const PlatformEvent& e) {
        switch (e.type) {
            case EventType::KeyDown: form.FormKeyDown(e.key, e.shift); break;
            case EventType::KeyUp: form.FormKeyUp(e.key, e.shift); break;
            case EventType::Char: {
                uint8_t c = e.ch;
                form.FormKeyPress(c);
                break;
            }
            case EventType::Quit: quit = true; break;
            case EventType::Resized: form.FormResize(); break;
            default: break;
        }
    };
    // An error no handler caught is reported as the application reported it; the game goes on.
    auto dispatch = [&](const PlatformEvent& e) {
        try {
            dispatchOne(e);
        } catch (const std::exception& ex) {
            log.AddLine(ex.what());
        }
    };
    auto pump = [&] {
        PlatformEvent e;
        while (platform->PollEvent(e)) dispatch(e);
    };
    form.ProcessMessages = pump;

    form.FormShow(args, ExecutableFolder(args.empty() ? std::string() : args[0]));
    // The platform owns its log window.
    log.AttachView(platform->CreateLogView(log.Lines()));

    // The virtual clock starts at 0 at start-up; the wall clock is measured from here.
    const auto wallStart = std::chrono::steady_clock::now();
    auto wallMs = [&] {
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now() - wallStart)
                                         .count());
    };
    uint64_t virtualMs = 0;
    auto now = [&] { return cl.tickMs > 0 ? virtualMs : wallMs(); };

    size_t nextEvent = 0;
    long long frames = 0;
    auto deliverScript = [&](uint64_t until) {
        while (nextEvent < script.size() && script[nextEvent].timeMs <= until) {
            const ScriptEvent& s = script[nextEvent++];
            if (s.kind >= ScriptEvent::Dump) {
                if (s.kind == ScriptEvent::Dump)
                    out << DumpState(form, frames, now()).dump() << "\n";
                else
                    RunScriptCommand(form, s, log);
                continue;
            }
            PlatformEvent e;
            e.type = s.kind == ScriptEvent::KeyDown ? EventType::KeyDown
                     : s.kind == ScriptEvent::KeyUp ? EventType::KeyUp
                                                    : EventType::Char;
            e.key = s.code;
            e.ch = static_cast<uint8_t>(s.code);
            dispatch(e);
        }
    };
    // The intro movie plays before the first frame. The virtual clock of --tick only runs with
    // frames, so its script waits for them; on the wall clock the script reaches the movie.
    form.ProcessModalMessages = [&] {
        pump();
        if (cl.tickMs == 0) deliverScript(wallMs());
        if (quit || g_stopRequested) form.StopMovie();
    };

    form.TimerTimer();
    if (cl.hasStart && form.Menu) {
        auto pick = [&](bool random, const std::string& ship) {
            if (!random) return ship;
            const auto& ships = form.Menu->Ships;
            return ships.empty() ? std::string()
                                 : ships[form.Rng.Next(static_cast<int64_t>(ships.size()))];
        };
        const std::string s1 = pick(start.randomShip1, start.ship1);
        const std::string s2 = pick(start.randomShip2, start.ship2);
        try {
            form.StartGame(static_cast<uint8_t>(start.mode), start.difficulty, s1, s2, start.two);
        } catch (const std::exception& ex) {
            log.AddLine(ex.what());
        }
    }

    // Network play from the command line: host a session, or find one and join it.
    const std::string settingsName = form.Players[0] ? form.Players[0]->PlayerName : std::string();
    if (form.Players[0] && !cl.player.empty()) form.Players[0]->PlayerName = cl.player;
    if (auto* enet = dynamic_cast<EnetTransport*>(form.DXPlay.get())) {
        if (cl.port > 0) enet->Config().port = static_cast<uint16_t>(cl.port);
        // A run without a window is a tool's or a test's: it looks for sessions on this machine only.
        if (cl.headless) enet->Config().broadcastTargets = {"127.0.0.1"};
    }
    if (cl.hasHost && !form.NetStartServer(cl.host)) err << "driftlance2: cannot host a session\n";
    bool joinPending = cl.hasJoin;
    int joinTries = 0;
    uint64_t nextJoinTry = 0;
    auto tryJoin = [&] {
        form.DXPlay->SetKind(cl.address.empty() ? TransportKind::LocalNetwork : TransportKind::Internet);
        form.DXPlay->SetAddress(cl.address);
        for (const auto& name : form.DXPlay->EnumSessions()) {
            if (!SessionMatches(name, cl.join)) continue;
            form.NetJoinSession(name);
            joinPending = false;
            return;
        }
        if (++joinTries >= 30) {
            err << "driftlance2: no session named '" << cl.join << "' found\n";
            joinPending = false;
        }
    };

    // Frame pacing: where the swap does not wait for the display, sleep to the refresh rate.
    // Game time still comes from the clock; a --tick run is a replay and runs uncapped.
    long long maxFps = cl.maxFps;
    if (maxFps < 0) {
        maxFps = 0;
        if (!cl.headless && cl.tickMs == 0 && !platform->SwapWaitsForDisplay()) {
            const int refresh = platform->RefreshRate();
            maxFps = refresh > 0 ? refresh : 60;
        }
    }
    using PaceClock = std::chrono::steady_clock;
    const auto framePeriod = maxFps > 0 ? std::chrono::duration_cast<PaceClock::duration>(
                                              std::chrono::duration<double>(1.0 / double(maxFps)))
                                        : PaceClock::duration::zero();
    auto nextFrameAt = PaceClock::now();

    // A control capture runs its own frames: they keep the clock, the script and the frame limit
    // going, and a closed window or a played-out headless script ends the wait.
    form.CaptureIdle = [&] {
        ++frames;
        if (cl.tickMs > 0) virtualMs += static_cast<uint64_t>(cl.tickMs);
        else platform->SleepMs(static_cast<uint32_t>(std::clamp(form.LastLag, 1, 50)));
        deliverScript(now());
        const bool scriptDone = cl.headless && cl.frames < 0 && !script.empty() &&
                                nextEvent >= script.size();
        const bool frameLimit = cl.frames >= 0 && frames >= cl.frames;
        if (quit || g_stopRequested || scriptDone || frameLimit) form.CloseRequested = true;
    };
    uint64_t lastTick = now();
    uint64_t lastNetwork = lastTick;
    while (!quit && !form.CloseRequested && !g_stopRequested) {
        if (cl.frames >= 0 && frames >= cl.frames) break;
        pump();
        if (quit || form.CloseRequested) break;
        const uint64_t frameStart = now();
        if (joinPending && frameStart >= nextJoinTry) {
            nextJoinTry = frameStart + 1000;  // the host may start a moment later: ask again
            tryJoin();
        }
        if (cl.bot && form.GameRunning && !form.Players[0]->IsBot) form.Players[0]->IsBot = true;
        deliverScript(now());
        // A scripted key may have closed the game (or ended a capture by closing): no more frames.
        if (quit || form.CloseRequested) break;
        int lag;
        if (cl.tickMs > 0) {
            lag = cl.tickMs;
        } else {
            uint64_t t = now();
            while (t <= lastTick) {  // a tick needs at least 1 ms to have passed
                platform->SleepMs(1);
                t = now();
            }
            lag = static_cast<int>(std::min<uint64_t>(t - lastTick, 1u << 30));
            lastTick = t;
        }
        if (form.GameTimerEnabled) form.GameTimerTimer(lag);
        ++frames;
        // A minimised window draws nothing and has no vsync to wait on: do not spin the processor.
        if (cl.tickMs == 0 && !platform->Surface().CanDraw()) platform->SleepMs(10);
        if (cl.tickMs > 0) virtualMs += static_cast<uint64_t>(cl.tickMs);
        if (maxFps > 0) {
            nextFrameAt += framePeriod;
            const auto t = PaceClock::now();
            if (nextFrameAt > t)
                std::this_thread::sleep_until(nextFrameAt);
            else if (t - nextFrameAt > framePeriod)
                nextFrameAt = t;  // fell behind: do not race to catch up
        }
        if (now() - lastNetwork >= 100) {
            lastNetwork = now();
            form.NetworkTimerTimer();
        }
        // A headless run with a script and no frame count ends when the script has been played.
        if (cl.headless && cl.frames < 0 && !script.empty() && nextEvent >= script.size()) break;
    }

    // A name given for this run only is not written to the settings.
    if (form.Players[0] && !cl.player.empty()) form.Players[0]->PlayerName = settingsName;
    form.FormClose();
    if (!cl.screenshot.empty() && !platform->Surface().SaveScreenshot(cl.screenshot))
        err << "driftlance2: no frame to write to " << cl.screenshot << "\n";
    if (cl.dumpState) out << DumpState(form, frames, now()).dump() << "\n";
    log.AttachView(nullptr);
    return 0;
}

}  // namespace dl2
