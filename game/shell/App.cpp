#include "game/shell/App.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/DumpTool.h"
#include "engine/Lights.h"
#include "engine/Particles.h"
#include "engine/V3DActors.h"
#include "engine/World.h"
#include "game/menu/Menu.h"
#include "game/objects/Enemeys.h"
#include "game/objects/PlayerShip.h"
#include "game/objects/Powerups.h"
#include "game/objects/Weapons.h"
#include "game/shell/Log.h"
#include "game/shell/Main.h"
#include "game/sound/Sounds.h"
#include "game/shell/UserData.h"
#include "platform/DataPath.h"
#include "platform/headless/HeadlessPlatform.h"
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
    "--dump-state, --dump-map FILE, --dump-mesh FILE, --max-fps N, --window-size WxH";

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
    int windowWidth = 0, windowHeight = 0;  // 0: the game's own window size
};

long long ParseNumber(const std::string& option, const std::string& text, long long min) {
    size_t used = 0;
    long long v = 0;
    try {
        v = std::stoll(text, &used);
    } catch (...) {
        used = 0;
    }
    if (used != text.size() || text.empty() || v < min)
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
        else throw std::runtime_error("unknown option '" + a + "'");
    }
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

nlohmann::json Vec(const Vec3& v) { return nlohmann::json::array({v.x, v.y, v.z}); }

// The menu as the player sees it: the screen, the highlight and its lines top to bottom.
nlohmann::json DumpMenu(TGameMenu& menu) {
    using nlohmann::json;
    auto texts = [](std::vector<TMenuLine> lines) {
        std::stable_sort(lines.begin(), lines.end(), [](const TMenuLine& a, const TMenuLine& b) {
            return a.Y != b.Y ? a.Y < b.Y : a.X < b.X;
        });
        json out = json::array();
        for (const auto& l : lines) out.push_back(l.Text);
        return out;
    };
    json m;
    m["screen"] = menu.Screen;
    m["selected"] = menu.Selected;
    m["active"] = menu.MenuActive;
    m["items"] = menu.MenuActive ? texts(menu.ScreenLines()) : json::array();
    m["hud"] = menu.MenuActive ? json::array() : texts(menu.HudLines());
    return m;
}

nlohmann::json DumpState(TMainForm& form, long long frames, uint64_t clockMs) {
    using nlohmann::json;
    json j;
    j["mode"] = form.GameMode;
    j["difficulty"] = form.Difficulty;
    j["running"] = form.GameRunning;
    j["frames"] = frames;
    j["clockMs"] = clockMs;
    json players = json::array();
    for (const auto& p : form.Players) {
        if (!p) continue;
        players.push_back({{"name", p->PlayerName},
                           {"shipFile", p->Data.ShipFile},
                           {"shipName", p->Data.Name},
                           {"active", p->Active},
                           {"dead", p->Dead},
                           {"isBot", p->IsBot},
                           {"position", Vec(p->Position)},
                           {"velocity", Vec(p->Velocity)},
                           {"rotation", Vec(p->Rotation)},
                           {"spin", Vec(p->Spin)},
                           {"speed", p->Speed()},
                           {"hull", p->Hull},
                           {"shield", p->Shield},
                           {"lives", p->Lives},
                           {"score", p->Score},
                           {"deaths", p->Deaths},
                           {"weaponKind", p->WeaponKind},
                           {"weaponLevel", p->WeaponLevel},
                           {"thrusting", p->Thrusting},
                           {"overspeed", p->Overspeed},
                           {"weaponCooldown", p->WeaponCooldown},
                           {"berzerkTime", p->BerzerkTime},
                           {"respawnTime", p->RespawnTime},
                           {"spawnProtectTime", p->SpawnProtectTime},
                           {"shieldFlashTime", p->ShieldFlashTime},
                           {"survivalTime", p->SurvivalTime},
                           {"botState", p->Bot.State},
                           {"botTarget", p->Bot.Target}});
    }
    j["players"] = players;
    j["waveNumber"] = form.WaveNumber;
    j["wavePhase"] = form.WavePhase;
    j["waveTimer"] = form.WaveTimer;
    j["playTime"] = form.PlayTime;
    j["getReady"] = form.Menu->GetReady;
    j["menuActive"] = form.Menu->MenuActive;
    j["menuScreen"] = form.Menu->Screen;
    json objects = json::array();
    for (const auto& o : form.Engine->World->Objects) objects.push_back(o.Name);
    j["objects"] = objects;
    int lights = 0;
    for (const auto& slot : form.Engine->Actors->Lights->Slots) lights += slot.InUse ? 1 : 0;
    j["lightsInUse"] = lights;
    j["enemies"] = form.Enemies.size();
    j["projectiles"] = form.Projectiles ? form.Projectiles->Items.size() : 0;
    j["powerups"] = form.Powerups ? form.Powerups->Items.size() : 0;
    j["particles"] = form.Engine->Actors->ParticleEngine->Particles.size();
    json enemyList = json::array();
    for (const auto& e : form.Enemies)
        enemyList.push_back({{"kind", e->Kind},
                             {"position", Vec(e->Position)},
                             {"velocity", Vec(e->Velocity)},
                             {"hitPoints", e->HitPoints},
                             {"destroyed", e->Destroyed}});
    j["enemyList"] = enemyList;
    json projectileList = json::array();
    if (form.Projectiles)
        for (const auto& p : form.Projectiles->Items)
            projectileList.push_back({{"kind", p.Kind},
                                      {"position", Vec(p.Position)},
                                      {"velocity", Vec(p.Velocity)},
                                      {"life", p.Life},
                                      {"damage", p.Damage},
                                      {"owner", p.Owner},
                                      {"id", p.Id}});
    j["projectileList"] = projectileList;
    json powerupList = json::array();
    if (form.Powerups)
        for (const auto& p : form.Powerups->Items)
            powerupList.push_back({{"kind", p.Kind},
                                   {"position", Vec(p.Position)},
                                   {"velocity", Vec(p.Velocity)},
                                   {"life", p.Life},
                                   {"id", p.Id}});
    j["powerupList"] = powerupList;
    j["sounds"] = form.Sounds ? form.Sounds->TakeRequests() : std::vector<std::string>{};
    j["music"] = form.Sounds ? form.Sounds->MusicFile() : std::string();
    if (form.Menu) j["menu"] = DumpMenu(*form.Menu);
    return j;
}

// The script's game commands: enemies, power-ups and ships put where a test wants them.
void RunScriptCommand(TMainForm& form, const ScriptEvent& s, TLogForm& log) {
    const float a0 = static_cast<float>(s.args[0]), a1 = static_cast<float>(s.args[1]),
                a2 = static_cast<float>(s.args[2]), a3 = static_cast<float>(s.args[3]);
    try {
        switch (s.kind) {
            case ScriptEvent::Enemy: {
                if (!form.Engine) return;
                const auto& m = form.Meshes;
                std::string texture = form.RockTexture;
                int mesh = m.RockLarge.Index;
                switch (s.number) {
                    case 2: mesh = m.RockMed.Index; break;
                    case 3: mesh = m.RockSmall.Index; break;
                    case 4: texture = form.MineTexture, mesh = m.Mine.Index; break;
                    case 5: texture = form.UfoTexture, mesh = m.Ufo.Index; break;
                    case 999: texture = "\\Textures\\Default.jpg", mesh = m.RockSmall.Index; break;
                    default: break;
                }
                const int i = form.SpawnEnemy(texture, mesh, s.number);
                form.Enemies[size_t(i)]->Position = Vec3(0, a0, a1);
                form.Enemies[size_t(i)]->Velocity = Vec3(0, a2, a3);
                break;
            }
            case ScriptEvent::Powerup: {
                if (!form.Powerups) return;
                const int i = form.Powerups->Add(Vec3(0, a0, a1), Vec3(0, 0, 0), -1, s.number);
                if (i >= 0) form.Powerups->Items[size_t(i)].Velocity = Vec3(0, 0, 0);
                break;
            }
            case ScriptEvent::Place: {
                auto& ship = form.Players[size_t(s.number - 1)];
                if (!ship) return;
                ship->Position = ship->PrevPosition = Vec3(0, a0, a1);
                ship->Velocity = Vec3(0, 0, 0);
                ship->Rotation.y = a2;
                ship->Spin = Vec3(0, 0, 0);
                break;
            }
            default: break;
        }
    } catch (const std::exception& ex) {
        log.AddLine(ex.what());
    }
}

}  // namespace

std::vector<ScriptEvent> ParseScript(const std::string& text) {
    std::vector<ScriptEvent> events;
    const auto lines = SplitLines(text);
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        auto bad = [&](const std::string& why) {
            return std::runtime_error("script line " + std::to_string(n + 1) + ": " + why + ": '" +
                                      line + "'");
        };
        auto number = [&](const std::string& w, long long max) -> long long {
            size_t used = 0;
            long long v = -1;
            try {
                v = std::stoll(w, &used);
            } catch (...) {
                used = 0;
            }
            if (used != w.size() || v < 0 || v > max) throw bad("'" + w + "' is not a valid number");
            return v;
        };
        // A whole number that may be negative, and a finite decimal number.
        auto integer = [&](const std::string& w) -> int {
            size_t used = 0;
            long long v = 0;
            try {
                v = std::stoll(w, &used);
            } catch (...) {
                used = 0;
            }
            if (used != w.size() || v < INT32_MIN || v > INT32_MAX)
                throw bad("'" + w + "' is not a whole number");
            return static_cast<int>(v);
        };
        auto decimal = [&](const std::string& w) -> double {
            const bool plain = !w.empty() && w.find_first_not_of("0123456789+-.eE") == std::string::npos;
            size_t used = 0;
            double v = 0;
            try {
                v = std::stod(w, &used);
            } catch (...) {
                used = 0;
            }
            if (!plain || used != w.size() || !std::isfinite(v))
                throw bad("'" + w + "' is not a number");
            return v;
        };
        ScriptEvent e;
        if (words.size() == 4 && words[1] == "key" && (words[2] == "down" || words[2] == "up")) {
            e.kind = words[2] == "down" ? ScriptEvent::KeyDown : ScriptEvent::KeyUp;
            e.code = static_cast<uint32_t>(number(words[3], 255));
        } else if (words.size() == 3 && words[1] == "char") {
            e.kind = ScriptEvent::Char;
            e.code = static_cast<uint32_t>(number(words[2], 255));
        } else if (words.size() == 2 && words[1] == "dump") {
            e.kind = ScriptEvent::Dump;
        } else if (words.size() == 7 && words[1] == "enemy") {
            e.kind = ScriptEvent::Enemy;
            e.number = integer(words[2]);
            static const int kKinds[] = {1, 2, 3, 4, 5, 999};
            if (std::find(std::begin(kKinds), std::end(kKinds), e.number) == std::end(kKinds))
                throw bad("enemy kinds are 1, 2, 3, 4, 5 and 999");
            for (int k = 0; k < 4; ++k) e.args[k] = decimal(words[size_t(3 + k)]);
        } else if (words.size() == 5 && words[1] == "powerup") {
            e.kind = ScriptEvent::Powerup;
            e.number = integer(words[2]);
            for (int k = 0; k < 2; ++k) e.args[k] = decimal(words[size_t(3 + k)]);
        } else if (words.size() == 6 && words[1] == "place") {
            e.kind = ScriptEvent::Place;
            e.number = integer(words[2]);
            if (e.number != 1 && e.number != 2) throw bad("the player is 1 or 2");
            for (int k = 0; k < 3; ++k) e.args[k] = decimal(words[size_t(3 + k)]);
        } else {
            throw bad("expected 'T key down VK', 'T key up VK', 'T char CODE', 'T dump', "
                      "'T enemy KIND Y Z VY VZ', 'T powerup KIND Y Z' or 'T place P Y Z H'");
        }
        e.timeMs = static_cast<uint64_t>(number(words[0], (1LL << 52)));
        events.push_back(e);
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.timeMs < b.timeMs; });
    return events;
}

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
                ResolveDataPath(dataDir, "\\Data\\Font\\LiberationMono-Bold.ttf"));
            if (cl.windowWidth > 0) SDL_SetWindowSize(sdl->Window(), cl.windowWidth, cl.windowHeight);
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

    form.FormClose();
    if (!cl.screenshot.empty() && !platform->Surface().SaveScreenshot(cl.screenshot))
        err << "driftlance2: no frame to write to " << cl.screenshot << "\n";
    if (cl.dumpState) out << DumpState(form, frames, now()).dump() << "\n";
    log.AttachView(nullptr);
    return 0;
}

}  // namespace dl2
