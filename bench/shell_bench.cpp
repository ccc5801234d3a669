// One frame of the game loop on the recording device: the cost of the frame itself.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "game/shell/Log.h"
#include "game/shell/Main.h"
#include "platform/headless/HeadlessPlatform.h"

namespace {

void BM_EmptyGameFrame(benchmark::State& state) {
    dl2::HeadlessPlatform platform;
    platform.Recording().device.keepPixels = false;
    dl2::TLogForm log;
    dl2::GameOptions options;
    options.DataDir = (std::filesystem::temp_directory_path() / "dl2-bench-empty").string();
    options.HasSeed = true;
    dl2::TMainForm form(platform, log, options);
    form.FormShow({"driftlance2"}, options.DataDir);
    form.TimerTimer();
    for (auto _ : state) form.GameTimerTimer(16);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmptyGameFrame);

}  // namespace
