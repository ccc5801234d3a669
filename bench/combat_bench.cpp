// The game update under fire: a crowded field of rocks, hundreds of shots and an ion beam a frame.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "engine/Particles.h"
#include "engine/V3DActors.h"
#include "game/objects/PlayerShip.h"
#include "game/objects/Weapons.h"
#include "game/shell/Log.h"
#include "game/shell/Main.h"
#include "platform/headless/HeadlessPlatform.h"

namespace {

void BM_CombatUpdate(benchmark::State& state) {
    const int shots = int(state.range(0));
    dl2::HeadlessPlatform platform;
    platform.Recording().SetCountOnly(true);
    dl2::TLogForm log;
    dl2::GameOptions options;
    // The generated content beside the benchmark.
    options.DataDir = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    options.HasSeed = true;
    options.Seed = 3;
    dl2::TMainForm form(platform, log, options);
    form.FormShow({"driftlance2"}, options.DataDir);
    form.TimerTimer();
    form.StartGame(0, 3, "\\Data\\Ships\\Ship1.txt", "", 0);
    form.WaveTimer = 1e9f;
    auto& p1 = *form.Players[0];
    size_t most = 0;
    for (auto _ : state) {
        while (form.Enemies.size() < 20)
            form.SpawnEnemy(form.RockTexture, form.Meshes.RockLarge.Index, 1);
        for (int i = form.Projectiles->Count(); i < shots; ++i)
            form.Projectiles->Fire(dl2::Vec3(0, 0, 0), dl2::Vec3(0, float(form.Rng.Next(628)) / 100, 0),
                                   p1.ObjectName, form.Rng.Next(3));
        form.Projectiles->Fire(dl2::Vec3(0, 0, 0), dl2::Vec3(0, 1, 0), p1.ObjectName, 4);
        form.UpdateGame(10);
        // The particle engine would age these while drawing; keep the list from growing here.
        form.Engine->Actors->ParticleEngine->Update(10);
        most = std::max(most, form.Projectiles->Items.size());
    }
    state.counters["projectiles"] = double(most);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CombatUpdate)->Arg(100)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
