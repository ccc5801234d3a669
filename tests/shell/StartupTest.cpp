// Start-up, the frame loop's order and the command line of the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/World.h"
#include "game/menu/Menu.h"
#include "game/objects/PlayerShip.h"
#include "game/shell/App.h"
#include "platform/IniFile.h"
#include "tests/shell/ShellFixture.h"

namespace dl2::shelltest {
namespace {

// With an empty data folder and no -dev, start-up writes exactly these lines in this order. The
// settings path joins folder and file with a backslash, and the background name is empty.
TEST(Startup, LogLinesInOrder) {
    TempFolder dir;
    ShellGame game(dir.Path());
    const std::vector<std::string> expected = {
        "Initializing Vorak3D",
        "   Version : V 0.3 BETA",
        "Loading settings from " + dir.Path() + "\\Settings.ini",
        "Unable to play misuc: \\Music\\Soundtrack.mp3",
        "Starting Driftlance 2 1.0",
        "UNABLE TO FIND BACKGROUND : ",
        // the main menu's drifting rocks
        "Unable to find MESH: \\Objects\\Rock_Small.mesh",
    };
    EXPECT_EQ(game.log.Lines(), expected);
    EXPECT_FALSE(game.form.DevMode);
    EXPECT_TRUE(game.form.GameTimerEnabled);
    EXPECT_TRUE(game.form.Menu->MenuActive);
}

// The switch is matched in any letter case against every argument, the first one included, but
// only as a single dash followed by "dev".
TEST(Startup, DevSwitchInAnyCaseAndPosition) {
    struct Case {
        std::vector<std::string> args;
        bool dev;
    } cases[] = {
        {{"driftlance2"}, false},
        {{"driftlance2", "-dev"}, true},
        {{"driftlance2", "-DEV"}, true},
        {{"driftlance2", "--headless", "-Dev"}, true},
        {{"-dev"}, true},  // the program path counts as an argument too
        {{"driftlance2", "dev"}, false},
        {{"driftlance2", "--dev"}, false},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        ShellGame game(dir.Path(), c.args);
        EXPECT_EQ(game.form.DevMode, c.dev) << c.args.back();
        // Developer mode also makes the log verbose.
        EXPECT_EQ(game.log.Verbose(), c.dev);
        // The engine's creation line is a detail: only developers see it, and it comes first.
        const bool hasCreated = !game.log.Lines().empty() &&
                                game.log.Lines()[0] == "Engine object created MainForm.DXDraw";
        EXPECT_EQ(hasCreated, c.dev) << c.args.back();
    }
}

// A data folder that does not exist still lets start-up finish and one frame be presented.
TEST(Startup, MissingDataFolderStillStarts) {
    ShellGame game("/nonexistent/driftlance-data");
    EXPECT_TRUE(game.Logged("Starting Driftlance 2 1.0"));
    game.form.GameTimerTimer(16);
    EXPECT_EQ(game.platform.Recording().device.frames, 1u);
}

TEST(Startup, UndecodableTextureIsLoggedAndStartUpGoesOn) {
    TempFolder dir;
    // The main menu loads the game's textures; one that cannot be decoded counts as missing.
    dir.Write("Textures/Particle/Lightmap.jpg", "this is not a JPEG");
    ShellGame game(dir.Path());
    EXPECT_FALSE(game.Logged("ERROR initializing Vorak3D"));
    EXPECT_TRUE(game.form.GameTimerEnabled);
    EXPECT_TRUE(game.Logged("Starting Driftlance 2 1.0"));
    bool logged = false;
    for (const auto& l : game.log.Lines())
        logged = logged || l.rfind("Unable to load texture : \\Textures\\Particle\\Lightmap.jpg", 0) == 0;
    EXPECT_TRUE(logged);
}

TEST(FrameLoop, DeviceCallsInOrder) {
    TempFolder dir;
    ShellGame game(dir.Path());
    auto& device = game.platform.Recording().device;
    // History is kept and start-up's calls are cleared, so calls holds only this frame's device
    // operations.
    device.keepHistory = true;
    device.ClearRecord();
    game.form.GameTimerTimer(16);
    std::vector<DeviceOp> ops;
    // State-setting calls are left out so that only the frame's outline is compared. The frame
    // clears, begins the scene, sets two transforms and ends with EndScene.
    for (const auto& c : device.calls)
        if (c.op != DeviceOp::SetRenderState && c.op != DeviceOp::SetTexture &&
            c.op != DeviceOp::SetTextureStageState && c.op != DeviceOp::LightEnable)
            ops.push_back(c.op);
    ASSERT_GE(ops.size(), 5u);
    EXPECT_EQ(ops[0], DeviceOp::Clear);
    EXPECT_EQ(ops[1], DeviceOp::BeginScene);
    EXPECT_EQ(ops[2], DeviceOp::SetTransform);
    EXPECT_EQ(ops[3], DeviceOp::SetTransform);
    EXPECT_EQ(ops.back(), DeviceOp::EndScene);
    EXPECT_EQ(device.frames, 1u);
}

TEST(FrameLoop, FrameThatCannotDrawStillKeepsTheClocks) {
    TempFolder dir;
    ShellGame game(dir.Path());
    auto& surface = game.platform.Recording();
    // With canDraw false nothing is drawn. A 25 ms tick still moves SessionClock from 100 to 125,
    // counts DisconnectCountdown down from 2000 to 1975 and records 25 as LastLag.
    surface.canDraw = false;
    game.form.SessionClock = 100;
    game.form.DisconnectCountdown = 2000;
    surface.device.ClearRecord();
    game.form.GameTimerTimer(25);
    EXPECT_EQ(game.form.SessionClock, 125);
    EXPECT_EQ(game.form.DisconnectCountdown, 1975);
    EXPECT_EQ(game.form.LastLag, 25);
    EXPECT_EQ(surface.device.Count(DeviceOp::Clear), 0u);
    EXPECT_EQ(surface.device.frames, 0u);
}

TEST(FrameLoop, TimeScaleScalesTheFrameTime) {
    TempFolder dir;
    ShellGame game(dir.Path());
    // FrameTime is the tick scaled by TimeScale: 20 ms × 0.5 = 10 ms.
    game.form.TimeScale = 0.5f;
    game.form.GameTimerTimer(20);
    EXPECT_FLOAT_EQ(game.form.FrameTime, 10.0f);
}

TEST(FrameLoop, SeveralGamesInOneProcessAreIndependent) {
    TempFolder dir;
    WriteBasicData(dir);
    // Two games from the same folder and seed share no world. Starting a game in a leaves b at its
    // menu with no player object.
    ShellGame a(dir.Path(), {"x"}, 1), b(dir.Path(), {"x"}, 1);
    a.form.StartGame(0, 1, "\\Data\\Ships\\Ship1.txt", "", 0);
    EXPECT_TRUE(a.form.GameRunning);
    EXPECT_FALSE(b.form.GameRunning);
    // b shows its menu only: no ship of a's game reached its world.
    EXPECT_GE(a.form.FindObject(a.form.Players[0]->ObjectName), 0);
    EXPECT_LT(b.form.FindObject(a.form.Players[0]->ObjectName), 0);
    EXPECT_TRUE(b.form.Players[0]->ObjectName.empty());
}

// A program name is prepended as RunDriftlance's first argument, and stdout and stderr are copied
// out only when a pointer is given.
int RunGame(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
    std::ostringstream o, e;
    args.insert(args.begin(), "driftlance2");
    const int rc = RunDriftlance(args, o, e);
    if (out) *out = o.str();
    if (err) *err = e.str();
    return rc;
}

// Each argument set must exit with code 2 and print a usage text on stderr. The sets are an
// unknown option, --frames with no value or a non-numeric one, a zero tick, a stray word, an
// unreadable --start and a script file that does not exist.
TEST(CommandLine, BadOptionsExitWithTwo) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--bogus"}, {"--frames"}, {"--frames", "x"}, {"--tick", "0"}, {"stray"},
             {"--start", "a"}, {"--script", "/nonexistent/script"}}) {
        std::string err;
        EXPECT_EQ(RunGame(args, nullptr, &err), 2) << args[0];
        EXPECT_NE(err.find("valid options"), std::string::npos);
    }
}

TEST(CommandLine, HeadlessRunPrintsTheStartupLines) {
    TempFolder dir;
    std::string out;
    // -dev makes the log verbose, so --print-log also shows the engine's creation line, which must
    // come before the others.
    ASSERT_EQ(RunGame({"--headless", "--frames", "3", "--print-log", "--data", dir.Path(), "-dev"}, &out), 0);
    const auto created = out.find("Engine object created MainForm.DXDraw");
    const auto init = out.find("Initializing Vorak3D");
    const auto version = out.find("   Version : V 0.3 BETA");
    const auto starting = out.find("Starting Driftlance 2 1.0");
    ASSERT_NE(starting, std::string::npos);
    EXPECT_LT(created, init);
    EXPECT_LT(init, version);
    EXPECT_LT(version, starting);
    // Closing saves the settings, as closing the window does.
    EXPECT_NE(out.find("Saving settings to "), std::string::npos);
    // The folder had no Settings.ini, yet the closing run writes one.
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/Settings.ini"));
}

// The top-level keys are compared as sorted lists. Their order in the JSON does not matter, but
// any key added or dropped fails the test.
TEST(CommandLine, DumpStateHasExactlyTheAgreedKeys) {
    TempFolder dir;
    std::string out;
    ASSERT_EQ(RunGame({"--headless", "--frames", "2", "--tick", "10", "--data", dir.Path(), "--dump-state"}, &out), 0);
    const auto j = nlohmann::json::parse(out);
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    std::vector<std::string> expected = {"mode",   "difficulty", "running", "frames", "clockMs",
                                         "players", "objects", "lightsInUse", "enemies",
                                         "projectiles", "powerups", "particles", "enemyList",
                                         "projectileList", "powerupList"};
    for (const char* k : {"waveNumber", "wavePhase", "waveTimer", "playTime", "getReady", "menuActive",
                          "menuScreen"})
        expected.push_back(k);
    for (const char* k : {"sounds", "music"}) expected.push_back(k);
    expected.push_back("menu");
    std::sort(keys.begin(), keys.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(j["frames"], 2);
    // clockMs is frames × tick: 2 × 10 = 20. Both players are dumped even though no game was
    // started.
    EXPECT_EQ(j["clockMs"], 20);
    ASSERT_EQ(j["players"].size(), 2u);
    for (const char* k : {"name", "shipFile", "shipName", "active", "dead", "isBot", "position",
                          "velocity", "rotation", "spin", "speed", "hull", "shield", "lives",
                          "score", "deaths", "weaponKind", "weaponLevel", "thrusting", "overspeed",
                          "weaponCooldown", "berzerkTime", "respawnTime", "spawnProtectTime",
                          "shieldFlashTime", "survivalTime", "botState", "botTarget"})
        EXPECT_TRUE(j["players"][0].contains(k)) << k;
}

TEST(Script, ParsesEventsAndRejectsBadLines) {
    // Events come back sorted by time, so the char event at 50 ms moves ahead of the key-up at
    // 1000 ms. Comment lines, blank lines and \r\n endings are skipped.
    const auto events = ParseScript("# hold up\r\n0 key down 38\n1000 key up 38\r\n\n50 char 65\n");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].timeMs, 0u);
    EXPECT_EQ(events[1].timeMs, 50u);
    EXPECT_EQ(events[1].kind, ScriptEvent::Char);
    EXPECT_EQ(events[2].kind, ScriptEvent::KeyUp);
    // enemy takes a number and four values, powerup a number and three, place a number and three,
    // and dump nothing. Values may carry a sign, a leading dot or an exponent.
    const auto game = ParseScript("5 enemy 999 -1.5 2e2 0 -.25\n5 powerup -3 0 1\n6 place 2 1 2 -3.5\n7 dump\n");
    ASSERT_EQ(game.size(), 4u);
    EXPECT_EQ(game[0].kind, ScriptEvent::Enemy);
    EXPECT_EQ(game[0].number, 999);
    EXPECT_DOUBLE_EQ(game[0].args[0], -1.5);
    EXPECT_DOUBLE_EQ(game[0].args[1], 200);
    EXPECT_DOUBLE_EQ(game[0].args[3], -0.25);
    EXPECT_EQ(game[1].number, -3);
    EXPECT_EQ(game[2].kind, ScriptEvent::Place);
    EXPECT_DOUBLE_EQ(game[2].args[2], -3.5);
    EXPECT_EQ(game[3].kind, ScriptEvent::Dump);
    for (const char* bad : {"x key down 38", "10 key sideways 38", "10 key down", "10 char 300",
                            "10 key down 38 extra", "-5 key down 38", "10 dump now",
                            "10 enemy 1 0 0 0", "10 enemy 7 0 0 0 0", "10 enemy 1.5 0 0 0 0",
                            "10 powerup x 0 0", "10 place 3 0 0 0", "10 place 1 0 nan 0",
                            "10 place 1 0 1e999 0", "10 place 1 0 0x10 0"}) {
        try {
            ParseScript(std::string("# first\n") + bad + "\n");
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace dl2::shelltest

namespace dl2::shelltest {
namespace {

// The chat keeps six lines, and a seventh pushes out the oldest, so slots 0 to 5 hold notices 2 to
// 7. Lines survive 4999 ms and are expired after 5001 ms. Each AgeChatLines call removes only the
// front line, so five more calls are needed to empty the rest.
TEST(MessageLines, PushOutAndAgeOneAtATime) {
    TempFolder dir;
    ShellGame game(dir.Path());
    auto& form = game.form;
    for (int i = 1; i <= 7; ++i) form.AddChatLine("notice " + std::to_string(i));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(form.ChatLines[i].Text, "notice " + std::to_string(i + 2));
    form.AgeChatLines(4999);
    EXPECT_EQ(form.ChatLines[0].Text, "notice 2");
    form.AgeChatLines(2);  // all expired: one leaves per call
    EXPECT_EQ(form.ChatLines[0].Text, "notice 3");
    EXPECT_TRUE(form.ChatLines[5].Text.empty());
    for (int i = 0; i < 5; ++i) form.AgeChatLines(1);
    for (const auto& line : form.ChatLines) EXPECT_TRUE(line.Text.empty());

    form.AddChatLine("hello");
    auto& canvas = game.platform.Recording().canvas;
    canvas.calls.clear();
    form.DrawChatLines();
    ASSERT_FALSE(canvas.calls.empty());
    EXPECT_EQ(canvas.calls[0].text, "hello");
    EXPECT_EQ(canvas.calls[0].y, 556 - 16);
    EXPECT_EQ(canvas.calls[0].fontName, "Arial");
    EXPECT_EQ(canvas.calls[0].fontSize, 8);
}

// Closing writes the form's current values over what was read. Master becomes 4, while Sound and
// the Player0 binding keep the file's values.
TEST(Closing, SettingsAreSavedOnlyWhenTheyWereRead) {
    TempFolder dir;
    dir.Write("Settings.ini", "[Options]\nMaster=2\nSound=3\n[Player0]\nUP=87\n");
    {
        ShellGame game(dir.Path());
        game.form.MasterVolume = 4;
        game.form.FormClose();
    }
    TIniFile saved(dir.Path() + "/Settings.ini");
    EXPECT_EQ(saved.ReadInteger("Options", "Master", 0), 4);
    EXPECT_EQ(saved.ReadInteger("Options", "Sound", 0), 3);
    EXPECT_EQ(saved.ReadInteger("Player0", "UP", 0), 87);

    // A start-up that broke before the settings were read must not overwrite them with blanks.
    HeadlessPlatform platform;
    TLogForm log;
    // This form is built by hand without the hub endpoint that ShellGame assigns, and it is shown
    // with "/x". Master still reads 4 afterwards, so its close left the file unchanged.
    TMainForm form(platform, log, ShellGame::Options(dir.Path(), 1));
    form.FormShow({"driftlance2"}, "/x");
    form.FormClose();
    EXPECT_EQ(TIniFile(dir.Path() + "/Settings.ini").ReadInteger("Options", "Master", 0), 4);
}

}  // namespace
}  // namespace dl2::shelltest
