// The state dump tells which sounds were asked for and which music plays.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "game/shell/App.h"
#include "game/sound/Sounds.h"
#include "tests/shell/ShellFixture.h"

namespace dl2 {
namespace {

using shelltest::TempFolder;

TEST(SoundDump, MusicOfTheMenuThenOfTheLevel) {
    TempFolder dir;
    shelltest::WriteBasicData(dir);
    // The contents are plain text, because a headless run records the song's name without decoding
    // it.
    dir.Write("Music/Soundtrack.mp3", "not decoded headless");
    dir.Write("Music/L1.mp3", "not decoded headless");
    struct Case {
        std::vector<std::string> extra;
        const char* music;
    };
    // Without --start the menu music is expected. Starting level 1 with a ship switches to that
    // level's music.
    for (const Case& c : {Case{{}, "\\Music\\Soundtrack.mp3"},
                          Case{{"--start", "0:1:\\Data\\Ships\\Ship1.txt"}, "\\Music\\L1.mp3"}}) {
        std::vector<std::string> args = {"driftlance2", "--headless", "--tick", "10", "--frames", "5",
                                         "--data", dir.Path(), "--dump-state"};
        // The extra arguments are appended after --dump-state, so each case differs only in those
        // extras.
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        std::ostringstream out, err;
        ASSERT_EQ(RunDriftlance(args, out, err), 0) << err.str();
        const auto j = nlohmann::json::parse(out.str());
        EXPECT_EQ(j["music"], c.music);
        EXPECT_TRUE(j["sounds"].is_array());
    }
}

}  // namespace
}  // namespace dl2

namespace dl2 {
namespace {

TEST(SoundDump, ALaserShotIsListedOnceAndOnlyUntilTheNextDump) {
    TempFolder dir;
    shelltest::WriteBasicData(dir);
    // The script presses key 90 at 100 ms, releases it at 120 ms and asks for a dump at 300 ms.
    dir.Write("fire.txt", "100 key down 90\n120 key up 90\n300 dump\n");
    std::ostringstream out, err;
    ASSERT_EQ(RunDriftlance({"driftlance2", "--headless", "--tick", "10", "--frames", "40", "--seed", "4",
                             "--data", dir.Path(), "--start", "0:1:\\Data\\Ships\\Ship1.txt",
                             "--script", dir.Path() + "/fire.txt", "--dump-state"},
                            out, err),
              0)
        << err.str();
    std::istringstream lines(out.str());
    std::vector<nlohmann::json> dumps;
    // Only lines that begin with '{' are taken as dumps, so other output is skipped.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] == '{') dumps.push_back(nlohmann::json::parse(line));
    // The scripted dump at 300 ms comes first, then the one written at the end of the run.
    ASSERT_EQ(dumps.size(), 2u);
    EXPECT_EQ(dumps[0]["sounds"], nlohmann::json::array({"\\Sounds\\Weapons\\Shoot.wav"}));
    // The shot has already been reported, so the later dump lists nothing: each dump clears the
    // list.
    EXPECT_EQ(dumps[1]["sounds"], nlohmann::json::array());
}

TEST(SoundVolumes, OptionsReachTheMusicWithTheMasterOfTheCallBefore) {
    TempFolder dir;
    shelltest::WriteBasicData(dir);
    // The settings give Master 3 → 60 %, Sound 4 → 80 %, and Music 5 → 100 %, which is 20 % per
    // step.
    dir.Write("Settings.ini", "[Options]\r\nMaster=3\r\nSound=4\r\nMusic=5\r\n");
    dir.Write("Music/Soundtrack.mp3", "not decoded headless");
    shelltest::ShellGame g(dir.Path());
    SilentAudio& audio = g.platform.Silent();
    const int music = audio.StreamChannel();
    // The settings set the volumes before the menu music starts: it starts at 100 % of 60 %.
    EXPECT_EQ(audio.Volume(music), 153);
    EXPECT_EQ(g.form.Sounds->EffectPercent, 80);
    EXPECT_EQ(g.form.Sounds->MasterPercent, 60);

    g.form.MasterVolume = 5;
    g.form.ApplyVolumes();
    // After the master is raised to 100 %, the first ApplyVolumes still uses the previous master
    // of 60 %. The second call gives 255.
    EXPECT_EQ(audio.Volume(music), 153) << "the master reaches the music one change later";
    g.form.ApplyVolumes();
    EXPECT_EQ(audio.Volume(music), 255);
    g.form.MusicVolume = 0;
    g.form.ApplyVolumes();
    // A music volume of zero takes effect in the same call.
    EXPECT_EQ(audio.Volume(music), 0);
}

}  // namespace
}  // namespace dl2
