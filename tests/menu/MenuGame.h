#pragma once
// A game on the basic test data, driven through its menu: the tests of the menu screens share it.
#include <algorithm>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/Particles.h"
#include "engine/V3DActors.h"
#include "engine/World.h"
#include "game/menu/Joystick.h"
#include "game/objects/Enemeys.h"
#include "game/menu/KeyInput.h"
#include "game/menu/Menu.h"
#include "game/objects/PlayerShip.h"
#include "game/shell/App.h"
#include "game/sound/Sounds.h"
#include "platform/IniFile.h"
#include "tests/shell/ShellFixture.h"

namespace dl2::shelltest {

inline constexpr int kUp = 0, kDown = 1, kLeft = 2, kRight = 3, kSelect = 4, kBack = 5;

struct MenuGame {
    MenuGame() {
        WriteBasicData(dir);
        game = std::make_unique<ShellGame>(dir.Path());
    }
    TMainForm& Form() { return game->form; }
    TGameMenu& Menu() { return *game->form.Menu; }
    void Keys(const std::vector<int>& keys) {
        for (int k : keys) Menu().HandleKey(k);
    }
    // The texts of one drawn frame, in drawing order.
    std::vector<CanvasCall> Frame(int ms = 10) {
        Form().GameTimerTimer(ms);
        return game->platform.Recording().canvas.lastFrame;
    }
    const CanvasCall* Drawn(const std::string& text, int ms = 10) {
        lastFrame = Frame(ms);
        for (const auto& c : lastFrame)
            if (c.text == text) return &c;
        return nullptr;
    }
    TempFolder dir;
    std::unique_ptr<ShellGame> game;
    std::vector<CanvasCall> lastFrame;
};

}  // namespace dl2::shelltest
