// Ship files through the real loader of a headless game, then a few frames of flight.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "engine/Engine.h"
#include "engine/Particles.h"
#include "engine/V3DActors.h"
#include "game/objects/PlayerShip.h"
#include "game/shell/Log.h"
#include "game/shell/Main.h"
#include "platform/headless/HeadlessPlatform.h"

namespace {

struct Game {
    Game() {
        using namespace dl2;
        folder = fuzz::ScratchFolder();
        const std::string mesh =
            "{?OBJECT\nobject=Ship\nvector=(0,0,0);(100000,0,0);(0,100000,0);\n"
            "polygon=V0(0,0);V1(0,0);V2(0,0);\nEND}\n";
        fuzz::WriteFile(folder, "Objects/Ship.mesh", reinterpret_cast<const uint8_t*>(mesh.data()),
                        mesh.size());
        platform = std::make_unique<HeadlessPlatform>();
        platform->Recording().SetCountOnly(true);
        GameOptions o;
        o.DataDir = folder;
        o.HasSeed = true;
        o.Seed = 1;
        form = std::make_unique<TMainForm>(*platform, log, o);
        form->FormShow({"driftlance2"}, "/nonexistent");
        form->TimerTimer();
    }
    std::string folder;
    std::unique_ptr<dl2::HeadlessPlatform> platform;
    dl2::TLogForm log;
    std::unique_ptr<dl2::TMainForm> form;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Game game;
    if (!game.form->Players[0]) {
        // The game itself did not start: say so instead of fuzzing nothing.
        for (const auto& line : game.log.Lines()) std::fprintf(stderr, "%s\n", line.c_str());
        std::abort();
    }
    dl2::fuzz::WriteFile(game.folder, "Data/Ships/Fuzz.txt", data, size);
    dl2::TPlayerShip& ship = *game.form->Players[0];
    ship.LoadFromFile("\\Data\\Ships\\Fuzz.txt");
    ship.Spawn();
    for (int i = 0; i < 3; ++i) {
        ship.Thrust(16);
        ship.Update(16);
    }
    ship.Clear();
    // The game's own frame would let these particles burn out; here nothing updates them, and one
    // process runs hundreds of thousands of inputs.
    game.form->Engine->Actors->ParticleEngine->ClearParticles();
    return 0;
}
