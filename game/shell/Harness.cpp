/*
 * Builds the JSON snapshot of the running game and turns script text into timed events, then
 * carries out the events that change the game itself. ParseScript checks every line, throwing on
 * the first bad one, and returns the events sorted by time. The key, char and dump events are left
 * to the caller, and RunScriptCommand handles the enemy, powerup and place events. DumpState reads
 * the players, the world objects, the light slots, the object pools, the network session and the
 * menu through TMainForm, and it also collects the sound requests and the current music file.
 */
#include "game/shell/Harness.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "engine/Lights.h"
#include "engine/Particles.h"
#include "engine/V3DActors.h"
#include "engine/World.h"
#include "game/menu/Menu.h"
#include "game/network/Network.h"
#include "game/objects/Enemeys.h"
#include "game/objects/PlayerShip.h"
#include "game/objects/Powerups.h"
#include "game/objects/Weapons.h"
#include "game/shell/Log.h"
#include "game/shell/Main.h"
#include "game/sound/Sounds.h"
#include "platform/DataPath.h"

namespace dl2 {

namespace {

// Every vector in the dump is written as an [x, y, z] array.
nlohmann::json Vec(const Vec3& v) { return nlohmann::json::array({v.x, v.y, v.z}); }

// The session name is asked of DXPlay only while a session is open, and players are listed only
// when NetPlayers exists. Chat lines with empty text are left out.
nlohmann::json NetworkState(TMainForm& form) {
    using nlohmann::json;
    json n;
    const bool open = form.SessionOpen();
    n["open"] = open;
    n["session"] = open ? form.DXPlay->SessionName() : std::string();
    n["isServer"] = form.IsServer;
    json players = json::array();
    if (form.NetPlayers)
        for (const auto& p : form.NetPlayers->Players)
            players.push_back({{"name", p.PlayerName},
                               {"isServer", p.IsServer},
                               {"loaded", p.Ship->Loaded},
                               {"shipFile", p.Ship->Data.ShipFile},
                               {"position", Vec(p.Ship->Position)},
                               {"score", p.Ship->Score},
                               {"deaths", p.Ship->Deaths}});
    n["players"] = players;
    json chat = json::array();
    for (const auto& line : form.ChatLines)
        if (!line.Text.empty()) chat.push_back(line.Text);
    n["messageLines"] = chat;
    return n;
}

// The menu as the player sees it: the screen, the highlight and its lines top to bottom.
nlohmann::json DumpMenu(TGameMenu& menu) {
    using nlohmann::json;
    // The lines are taken by value, so sorting never reorders the menu's own list. They are
    // ordered top to bottom, then left to right, and the stable sort keeps the original order for
    // lines at the same spot; for example (Y=10, X=50) comes before (Y=20, X=0).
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
    // Menu items are filled in only while the menu is up, and HUD lines only while it is not; the
    // other key holds an empty array, so both keys are always present.
    m["items"] = menu.MenuActive ? texts(menu.ScreenLines()) : json::array();
    m["hud"] = menu.MenuActive ? json::array() : texts(menu.HudLines());
    return m;
}

}  // namespace

// The caller supplies the frame count and clock; they are copied into the dump as they are. Null
// player slots are skipped. The projectile and power-up counts are 0 when their pool does not
// exist.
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
    // Only the slots marked InUse are counted, not every slot.
    for (const auto& slot : form.Engine->Actors->Lights->Slots) lights += slot.InUse ? 1 : 0;
    j["lightsInUse"] = lights;
    j["enemies"] = form.Enemies.size();
    j["projectiles"] = form.Projectiles ? form.Projectiles->Items.size() : 0;
    j["powerups"] = form.Powerups ? form.Powerups->Items.size() : 0;
    j["particles"] = form.Engine->Actors->ParticleEngine->Particles.size();
    j["network"] = NetworkState(form);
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
    // When there is no Sounds object, the dump holds an empty sound list and an empty music name.
    j["sounds"] = form.Sounds ? form.Sounds->TakeRequests() : std::vector<std::string>{};
    j["music"] = form.Sounds ? form.Sounds->MusicFile() : std::string();
    if (form.Menu) j["menu"] = DumpMenu(*form.Menu);
    return j;
}

// The script's game commands: enemies, power-ups and ships put where a test wants them.
void RunScriptCommand(TMainForm& form, const ScriptEvent& s, TLogForm& log) {
    // All four arguments are converted even when the event uses fewer; the unused ones keep their
    // default of 0.
    const float a0 = static_cast<float>(s.args[0]), a1 = static_cast<float>(s.args[1]),
                a2 = static_cast<float>(s.args[2]), a3 = static_cast<float>(s.args[3]);
    // An exception thrown while spawning or placing is written to the log instead of being passed
    // on, so the rest of the script still runs.
    try {
        switch (s.kind) {
            case ScriptEvent::Enemy: {
                if (!form.Engine) return;
                const auto& m = form.Meshes;
                std::string texture = form.RockTexture;
                // The large rock covers kind 1. ParseScript allows only kinds 1, 2, 3, 4, 5 and
                // 999, so the default branch is reached only for kind 1.
                int mesh = m.RockLarge.Index;
                switch (s.number) {
                    case 2: mesh = m.RockMed.Index; break;
                    case 3: mesh = m.RockSmall.Index; break;
                    case 4: texture = form.MineTexture, mesh = m.Mine.Index; break;
                    case 5: texture = form.UfoTexture, mesh = m.Ufo.Index; break;
                    case 999: texture = "\\Textures\\Default.jpg", mesh = m.RockSmall.Index; break;
                    default: break;
                }
                // The spawned enemy's position and velocity are then overwritten in the y/z plane
                // with x fixed at 0. For example, "enemy 1 100 -50 0 3" gives position (0,100,-50)
                // and velocity (0,0,3).
                const int i = form.SpawnEnemy(texture, mesh, s.number);
                form.Enemies[size_t(i)]->Position = Vec3(0, a0, a1);
                form.Enemies[size_t(i)]->Velocity = Vec3(0, a2, a3);
                break;
            }
            case ScriptEvent::Powerup: {
                if (!form.Powerups) return;
                // The velocity is set to zero once more after Add so the power-up stays where the
                // script put it. A negative index means nothing was added.
                const int i = form.Powerups->Add(Vec3(0, a0, a1), Vec3(0, 0, 0), -1, s.number);
                if (i >= 0) form.Powerups->Items[size_t(i)].Velocity = Vec3(0, 0, 0);
                break;
            }
            case ScriptEvent::Place: {
                // ParseScript accepts only player 1 or 2, so the index is 0 or 1.
                auto& ship = form.Players[size_t(s.number - 1)];
                if (!ship) return;
                ship->Position = ship->PrevPosition = Vec3(0, a0, a1);
                ship->Velocity = Vec3(0, 0, 0);
                // The fourth script word is the heading, written to Rotation.y, the same axis that
                // Spin.y turns.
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

// The number is valid only if std::stoll reads the whole text and the value lies in range. "12x"
// fails because 2 characters are used out of 3, "-3" with min 0 fails on range, and text that
// overflows or has no digits makes stoll throw, which returns false.
bool ParseWholeNumber(const std::string& text, long long min, long long max, long long& value) {
    size_t used = 0;
    try {
        value = std::stoll(text, &used);
    } catch (...) {
        return false;
    }
    return used == text.size() && value >= min && value <= max;
}

std::vector<ScriptEvent> ParseScript(const std::string& text) {
    std::vector<ScriptEvent> events;
    const auto lines = SplitLines(text);
    for (size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        size_t first = line.find_first_not_of(" \t");
        // Blank lines and lines whose first non-blank character is '#' are skipped; a '#' later in
        // a line is not treated as a comment.
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        // The error gives the 1-based line number counted over all lines, including blank and
        // comment lines, and quotes the line.
        auto bad = [&](const std::string& why) {
            return std::runtime_error("script line " + std::to_string(n + 1) + ": " + why + ": '" +
                                      line + "'");
        };
        // Counts and codes must be whole numbers from 0 to max.
        auto number = [&](const std::string& w, long long max) -> long long {
            long long v = 0;
            if (!ParseWholeNumber(w, 0, max, v)) throw bad("'" + w + "' is not a valid number");
            return v;
        };
        // A whole number that may be negative, and a finite decimal number.
        auto integer = [&](const std::string& w) -> int {
            long long v = 0;
            if (!ParseWholeNumber(w, INT32_MIN, INT32_MAX, v)) throw bad("'" + w + "' is not a whole number");
            return static_cast<int>(v);
        };
        auto decimal = [&](const std::string& w) -> double {
            // Only digits, signs, '.' and exponent letters are allowed, so "inf", "nan" and hex
            // forms that std::stod would read are rejected. Text that stod cannot read, or reads
            // only in part, is rejected too.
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
        // A line is matched by its word count and its keyword together; key codes and char codes
        // must be between 0 and 255.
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
            // These are the only enemy kinds that RunScriptCommand maps to a mesh and texture.
            static const int kKinds[] = {1, 2, 3, 4, 5, 999};
            if (std::find(std::begin(kKinds), std::end(kKinds), e.number) == std::end(kKinds))
                throw bad("enemy kinds are 1, 2, 3, 4, 5 and 999");
            for (int k = 0; k < 4; ++k) e.args[k] = decimal(words[size_t(3 + k)]);
        } else if (words.size() == 5 && words[1] == "powerup") {
            e.kind = ScriptEvent::Powerup;
            // The power-up kind can be any 32-bit integer; it is not checked against a list here.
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
        // The time is parsed after the rest of the line, so an unknown form is reported before a
        // bad time. The time must be between 0 and 2^52 milliseconds.
        e.timeMs = static_cast<uint64_t>(number(words[0], (1LL << 52)));
        events.push_back(e);
    }
    // The sort is stable, so events at the same time keep their file order; "100 key down 38"
    // stays ahead of a later "100 key up 38".
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.timeMs < b.timeMs; });
    return events;
}

}  // namespace dl2
