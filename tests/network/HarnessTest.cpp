// The command line's network options: the headless demo match and the checks of the options.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "game/shell/App.h"
#include "tests/shell/ShellFixture.h"

namespace dl2 {
namespace {

// Three games play a network demo for 4000 frames of 10 ms, forty seconds. Each must be in mode 5
// with its network open, only game 0 serving, and three entries in its network player list.
TEST(NetHarness, DemoMatchRunsEveryGameAndTheyAgreeOnScores) {
    shelltest::TempFolder dir;
    shelltest::WriteBasicData(dir);
    std::ostringstream out, err;
    const int rc = RunDriftlance({"driftlance2", "--net-demo", "3", "--tick", "10", "--seed", "4",
                                  "--frames", "4000", "--data", dir.Path(), "--dump-state"},
                                 out, err);
    ASSERT_EQ(rc, 0) << err.str();
    const auto j = nlohmann::json::parse(out.str());
    ASSERT_EQ(j["games"].size(), 3u);
    int kills = 0;
    for (size_t i = 0; i < 3; ++i) {
        const auto& g = j["games"][i];
        EXPECT_EQ(g["mode"], 5) << i;
        EXPECT_EQ(g["running"], true) << i;
        EXPECT_EQ(g["network"]["open"], true) << i;
        EXPECT_EQ(g["network"]["isServer"], i == 0) << i;
        EXPECT_EQ(g["network"]["players"].size(), 3u) << i;
        // Each game's local player score is added into kills, so the match as a whole must produce
        // at least one kill.
        kills += g["players"][0]["score"].get<int>();
        // What each other machine shows of this pilot's score is what it has itself.
        for (size_t k = 0; k < 3; ++k) {
            if (k == i) continue;
            // Entries are matched by pilot name, so the check holds whatever order each game lists
            // its players in.
            for (const auto& p : j["games"][k]["network"]["players"]) {
                if (p["name"] == g["players"][0]["name"]) {
                    EXPECT_EQ(p["score"], g["players"][0]["score"]) << i << " seen by " << k;
                }
            }
        }
    }
    EXPECT_GT(kills, 0) << "forty seconds of three pilots and not one kill";
}

// Each argument set must make RunDriftlance return 2: host and join together, a demo of 1 or 17
// games, a demo combined with host, port 70000, which is above 65535, and an empty join address.
TEST(NetHarness, ContradictoryNetworkOptionsAreRefused) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"driftlance2", "--host", "A", "--join", "B"},
          std::vector<std::string>{"driftlance2", "--net-demo", "1"},
          std::vector<std::string>{"driftlance2", "--net-demo", "17"},
          std::vector<std::string>{"driftlance2", "--net-demo", "2", "--host", "A"},
          std::vector<std::string>{"driftlance2", "--port", "70000"},
          std::vector<std::string>{"driftlance2", "--join", ""}}) {
        std::ostringstream out, err;
        EXPECT_EQ(RunDriftlance(args, out, err), 2) << args[1];
    }
}

}  // namespace
}  // namespace dl2
