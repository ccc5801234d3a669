// Starting games and playing them with keys and the joystick.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/Lights.h"
#include "engine/V3DActors.h"
#include "engine/World.h"
#include "game/menu/Menu.h"
#include "game/objects/Enemeys.h"
#include "game/objects/PlayerShip.h"
#include "game/shell/App.h"
#include "tests/shell/ShellFixture.h"

namespace dl2::shelltest {
namespace {

// These are the key codes for the arrow keys and Escape. Up, Left and Right match the UP, LEFT and
// RIGHT values that WriteBasicData puts under [Player0].
constexpr uint32_t kUp = 38, kLeft = 37, kRight = 39, kEscape = 27;

// StartGame takes the mode, the difficulty, two ship files and a flag for a second human player.
// In mode 0 the second ship appears only with that flag. In mode 2 it is always active, and it is
// a bot unless the flag is set. Mode 2 also starts player one at z=200 with 0 lives instead of z=0
// with 3.
TEST(StartGame, ModesAndPlayers) {
    struct Case {
        uint8_t mode;
        int two;
        bool p2Active, p2Bot;
        int p1Lives;
        float p1z;
    } cases[] = {
        {0, 0, false, false, 3, 0},
        {0, 1, true, false, 3, 0},
        {2, 0, true, true, 0, 200},
        {2, 1, true, false, 0, 200},
    };
    for (const auto& c : cases) {
        TempFolder dir;
        WriteBasicData(dir);
        ShellGame game(dir.Path());
        game.form.StartGame(c.mode, 2, "\\Data\\Ships\\Ship1.txt", "\\Data\\Ships\\Ship2.txt", c.two);
        auto& p1 = *game.form.Players[0];
        auto& p2 = *game.form.Players[1];
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << " two " << c.two);
        EXPECT_TRUE(game.form.GameRunning);
        EXPECT_FALSE(game.form.Menu->MenuActive);
        EXPECT_EQ(game.form.GameMode, c.mode);
        EXPECT_EQ(game.form.Difficulty, 2);
        EXPECT_EQ(p1.Data.Name, "Arrow");
        EXPECT_EQ(p1.Lives, c.p1Lives);
        EXPECT_FLOAT_EQ(p1.Position.z, c.p1z);
        EXPECT_EQ(p2.Active, c.p2Active);
        EXPECT_EQ(p2.IsBot, c.p2Bot);
        if (c.p2Active) {
            // The second ship starts opposite at z=-200, turned by π.
            EXPECT_FLOAT_EQ(p2.Position.z, -200);
            EXPECT_FLOAT_EQ(p2.Rotation.y, 3.1415927f);
        }
        // Only mode 2 lets players damage each other, and only mode 0 allows extra-life powerups.
        EXPECT_EQ(game.form.Rules.PlayersHurtPlayers, c.mode == 2);
        EXPECT_EQ(game.form.Rules.LifePowerupsAllowed, c.mode == 0);
        // The level: its 3D map, enemy texture and four lights; the template meshes.
        EXPECT_GE(game.form.FindObject("Planet"), 0);
        EXPECT_EQ(game.form.RockTexture, "\\Textures\\Rock.jpg");
        // Level1.txt names no mine texture, so the default value stays.
        EXPECT_EQ(game.form.MineTexture, "\\Default.jpg");
        EXPECT_GE(game.form.Meshes.RockLarge.Index, 0);
        // Light1 to Light4 in the level fill slots 0 to 3. Light2_G=300 therefore lands in slot 1,
        // and slot 4 stays free.
        const auto& slots = game.form.Engine->Actors->Lights->Slots;
        EXPECT_TRUE(slots[3].InUse);
        EXPECT_FALSE(slots[4].InUse);
        EXPECT_FLOAT_EQ(slots[1].Light.diffuse.g, 300);  // not clamped
        EXPECT_FLOAT_EQ(slots[0].Light.range, 19000);
        EXPECT_TRUE(game.Logged("Unable to play misuc: \\Music\\L1.mp3"));
    }
}

// Mode 0 opens at wave 1 with a 4000 ms wave timer and the get-ready banner raised.
TEST(StartGame, ArcadeAnnouncesTheFirstWave) {
    TempFolder dir;
    WriteBasicData(dir);
    ShellGame game(dir.Path());
    game.form.StartGame(0, 1, "\\Data\\Ships\\Ship1.txt", "", 0);
    EXPECT_EQ(game.form.WaveNumber, 1);
    EXPECT_FLOAT_EQ(game.form.WaveTimer, 4000);
    EXPECT_TRUE(game.form.Menu->GetReady);
}

TEST(StartGame, Backgrounds) {
    struct Case {
        bool background3D;
        bool removeMap;
        bool planet, quad;
    } cases[] = {
        {true, false, true, false},   // the 3D world, no picture
        {false, false, false, true},  // the 2D picture only
        {true, true, false, false},   // a missing 3D map falls back to the picture, not shown in 3D mode
    };
    for (const auto& c : cases) {
        TempFolder dir;
        WriteBasicData(dir);
        // Removing the map before the game is built makes the 3D load fail. The third case shows
        // that the fallback picture is then logged but no background quad is made, because the
        // mode is still 3D.
        if (c.removeMap) std::filesystem::remove(dir.Path() + "/Maps/Space.map");
        ShellGame game(dir.Path());
        game.form.Background3D = c.background3D;
        game.form.StartGame(0, 1, "\\Data\\Ships\\Ship1.txt", "", 0);
        EXPECT_EQ(game.form.FindObject("Planet") >= 0, c.planet);
        EXPECT_EQ(game.form.FindObject("BackGroundImage") >= 0, c.quad);
        if (!c.planet) {
            EXPECT_TRUE(game.Logged("SETTING BACKGROUND TO: \\Textures\\Back.dib"));
        }
    }
}

TEST(StartGame, NoLevelsOrAMissingLevelFile) {
    // Both passes delete Level1.txt. When emptyFolder is false, Gone.txt exists while the game is
    // built and is gone by StartGame, so a level file present at construction is missing at start.
    // When it is true, the maps folder holds no level at all.
    for (bool emptyFolder : {true, false}) {
        TempFolder dir;
        WriteBasicData(dir);
        std::filesystem::remove(dir.Path() + "/Data/Maps/Level1.txt");
        if (!emptyFolder) dir.Write("Data/Maps/Gone.txt", "");
        ShellGame game(dir.Path());
        if (!emptyFolder) std::filesystem::remove(dir.Path() + "/Data/Maps/Gone.txt");
        game.form.RockTexture = "\\Textures\\Previous.jpg";
        game.form.StartGame(0, 1, "\\Data\\Ships\\Ship1.txt", "", 0);
        EXPECT_TRUE(game.form.GameRunning);
        // With no level read, the enemy texture keeps its earlier value, the lights are still
        // switched on but black, and no 3D map is loaded.
        EXPECT_EQ(game.form.RockTexture, "\\Textures\\Previous.jpg");
        const auto& slots = game.form.Engine->Actors->Lights->Slots;
        EXPECT_TRUE(slots[0].InUse);
        EXPECT_FLOAT_EQ(slots[0].Light.diffuse.r, 0);  // black lights
        EXPECT_LT(game.form.FindObject("Planet"), 0);
    }
}

// A second StartGame must drop the first game's enemies and load the new ship. It must also end
// with four lights in use, not the first game's lights added to the second's.
TEST(StartGame, SecondGameReloadsEverything) {
    TempFolder dir;
    WriteBasicData(dir);
    ShellGame game(dir.Path());
    game.form.StartGame(0, 1, "\\Data\\Ships\\Ship1.txt", "", 0);
    game.form.SpawnEnemy("\\Textures\\Rock.jpg", game.form.Meshes.RockLarge.Index, 1);
    game.form.StartGame(0, 1, "\\Data\\Ships\\Ship2.txt", "", 0);
    EXPECT_TRUE(game.form.Enemies.empty());
    EXPECT_EQ(game.form.Players[0]->Data.Name, "Brick");
    EXPECT_GE(game.form.FindObject(game.form.Players[0]->ObjectName), 0);
    int lights = 0;
    for (const auto& s : game.form.Engine->Actors->Lights->Slots) lights += s.InUse;
    EXPECT_EQ(lights, 4);
}

// The fixture starts a mode 0, difficulty 1 game with two human players, so both control sets are
// live.
struct Playing {
    TempFolder dir;
    std::unique_ptr<ShellGame> game;
    explicit Playing(std::vector<std::string> args = {"driftlance2"}) {
        WriteBasicData(dir);
        game = std::make_unique<ShellGame>(dir.Path(), args);
        game->form.StartGame(0, 1, "\\Data\\Ships\\Ship1.txt", "\\Data\\Ships\\Ship2.txt", 1);
    }
    TMainForm& Form() { return game->form; }
};

TEST(Controls, OneKeyBoundForBothPlayers) {
    Playing p;
    // Player two's UP is rebound to player one's code, so a single key press must set both control
    // sets and thrust both ships.
    p.Form().Controls[1].UP = kUp;
    p.Form().FormKeyDown(kUp, 0);
    EXPECT_TRUE(p.Form().Controls[0].UpHeld);
    EXPECT_TRUE(p.Form().Controls[1].UpHeld);
    // Held keys turn into thrust only when a game frame runs.
    p.Form().GameTimerTimer(10);
    EXPECT_TRUE(p.Form().Players[0]->Thrusting);
    EXPECT_TRUE(p.Form().Players[1]->Thrusting);
    p.Form().FormKeyUp(kUp, 0);
    EXPECT_FALSE(p.Form().Controls[0].UpHeld);
    EXPECT_FALSE(p.Form().Controls[1].UpHeld);
}

TEST(Controls, LeftWinsOverRight) {
    Playing p;
    auto& ship = *p.Form().Players[0];
    // Right alone spins at +RotationRate. With Left also held the spin turns negative, and with
    // both released it returns to 0.
    p.Form().FormKeyDown(kRight, 0);
    p.Form().GameTimerTimer(10);
    EXPECT_FLOAT_EQ(ship.Spin.y, ship.Data.RotationRate);
    p.Form().FormKeyDown(kLeft, 0);
    p.Form().GameTimerTimer(10);
    EXPECT_FLOAT_EQ(ship.Spin.y, -ship.Data.RotationRate);
    p.Form().FormKeyUp(kLeft, 0);
    p.Form().FormKeyUp(kRight, 0);
    p.Form().GameTimerTimer(10);
    EXPECT_FLOAT_EQ(ship.Spin.y, 0);
}

TEST(Controls, MenuTakesTheKeysAndPausesTheGame) {
    Playing p;
    auto& ship = *p.Form().Players[0];
    // Escape during play opens menu screen 90. From then on keys drive the menu instead of the
    // ships, and game frames do not move anything.
    p.Form().FormKeyDown(kEscape, 0);
    EXPECT_TRUE(p.Form().Menu->MenuActive);
    EXPECT_EQ(p.Form().Menu->Screen, 90);
    p.Form().FormKeyDown(kUp, 0);  // navigation, not thrust
    EXPECT_FALSE(p.Form().Controls[0].UpHeld);
    // A nonzero velocity would move the ship on any simulated frame, so an unchanged position
    // shows that the frame was paused.
    ship.Velocity = Vec3(0, 1, 0);
    const Vec3 before = ship.Position;
    p.Form().GameTimerTimer(10);
    EXPECT_EQ(ship.Position, before);  // paused under the menu
    p.Form().FormKeyUp(kUp, 0);        // harmless
}

// Controls[0] is bound to codes read from the joystick. With x at 100, y at 40000 and the third
// button bit set, LEFT (1000) and SHOOT (902) read as held and UP (1002) does not. The stick is
// read on each frame tick.
TEST(Controls, JoystickBindingsFollowTheStick) {
    Playing p;
    auto& c = p.Form().Controls[0];
    c.LEFT = 1000;
    c.SHOOT = 902;
    c.UP = 1002;
    JoystickReading r;
    r.x = 100;
    r.y = 40000;
    r.buttons = 0b100;
    p.game->platform.PlugJoystick(r);
    p.Form().GameTimerTimer(10);
    EXPECT_TRUE(c.LeftHeld);
    EXPECT_TRUE(c.ShootHeld);
    EXPECT_FALSE(c.UpHeld);
    p.game->platform.PlugJoystick(JoystickReading{});  // centred, nothing pressed
    p.Form().GameTimerTimer(10);
    EXPECT_FALSE(c.LeftHeld);
    EXPECT_FALSE(c.ShootHeld);
    // With the stick centred and no button pressed, none of these codes reads as down.
    for (int code : {0, 899, 910, 999, 1004}) EXPECT_FALSE(p.Form().JoystickBindingDown(code));
}

TEST(Controls, DeveloperKeys) {
    Playing dev({"driftlance2", "-dev"});
    auto& ship = *dev.Form().Players[0];
    // Each X press moves WeaponKind on by one, wrapping from 5 back to 0 on the sixth press.
    for (int i = 1; i <= 6; ++i) {
        dev.Form().FormKeyDown('X', 0);
        EXPECT_EQ(ship.WeaponKind, i % 6);
    }
    // B halves the time scale, and Z sets berzerk time to 10000 while also holding fire.
    dev.Form().FormKeyDown('B', 0);
    EXPECT_FLOAT_EQ(dev.Form().TimeScale, 0.5f);
    dev.Form().FormKeyDown('Z', 0);
    EXPECT_FLOAT_EQ(ship.BerzerkTime, 10000);
    EXPECT_TRUE(dev.Form().Controls[0].ShootHeld);  // Z also fires

    // Without -dev, X and C change nothing.
    Playing player;
    player.Form().FormKeyDown('X', 0);
    player.Form().FormKeyDown('C', 0);
    EXPECT_EQ(player.Form().Players[0]->WeaponKind, 0);
    EXPECT_FLOAT_EQ(player.Form().TimeScale, 1.0f);
}

TEST(Controls, CharactersAreSwallowed) {
    Playing p;
    uint8_t c = 'a';
    // FormKeyPress takes the character by reference and zeroes it, so nothing after it sees the
    // character.
    p.Form().FormKeyPress(c);
    EXPECT_EQ(c, 0);
}

// This runs the whole program headless with a 10 ms tick, seed 5, a game started from --start with
// Ship1 and a key script. The final state is printed to stdout as JSON.
TEST(Harness, ScriptedThrustGivesTheFormulaVelocity) {
    TempFolder dir;
    WriteBasicData(dir);
    // Each script line holds a time in ms, an event and its code, and lines starting with # are
    // comments. Up is held from 0 ms until 1000 ms.
    dir.Write("hold.txt", "# hold Up for one second\n0 key down 38\n1000 key up 38\n");
    std::ostringstream out, err;
    const int rc = RunDriftlance({"driftlance2", "--headless", "--tick", "10", "--data", dir.Path(),
                                  "--seed", "5", "--start", "0:1:\\Data\\Ships\\Ship1.txt",
                                  "--script", dir.Path() + "/hold.txt", "--dump-state"},
                                 out, err);
    ASSERT_EQ(rc, 0) << err.str();
    // Ship1.txt has AccelerationSpeed=400, stored as 400 / 1000000 = 0.0004, the rate behind the
    // velocity expected below.
    const auto j = nlohmann::json::parse(out.str());
    const auto& p1 = j["players"][0];
    // 100 frames of 10 ms at 0.0004 units/ms^2 along the nose (heading 0: -y).
    EXPECT_NEAR(p1["velocity"][1].get<double>(), -0.4, 1e-4);
    EXPECT_NEAR(p1["velocity"][2].get<double>(), 0, 1e-6);
    EXPECT_EQ(p1["shipName"], "Arrow");
    EXPECT_EQ(j["running"], true);
    // This count is one frame at 0 ms plus one every 10 ms through 1000 ms, the time of the last
    // script event.
    EXPECT_EQ(j["frames"], 101);
    EXPECT_EQ(j["lightsInUse"], 4);
}

}  // namespace
}  // namespace dl2::shelltest

namespace dl2::shelltest {
namespace {

// Only key presses drive this test. It goes from the main menu (screen 0) through screens 15 and
// 14 into a game with the menu's first ship, then pauses with Escape (screen 90) and resumes. It
// then leaves through screen 91 back to screen 0 and reaches the quit question (screen 8), whose
// confirmation sets CloseRequested.
TEST(MenuFlow, StartPauseAndLeaveAGameWithTheKeyboard) {
    TempFolder dir;
    WriteBasicData(dir);
    ShellGame game(dir.Path());
    auto& form = game.form;
    EXPECT_EQ(form.Menu->Screen, 0);
    form.FormKeyDown(13, 0);  // START GAME
    EXPECT_EQ(form.Menu->Screen, 15);
    form.FormKeyDown(13, 0);  // SELECT SHIP
    EXPECT_EQ(form.Menu->Screen, 14);
    form.FormKeyDown(13, 0);  // START
    EXPECT_TRUE(form.GameRunning);
    EXPECT_FALSE(form.Menu->MenuActive);
    EXPECT_EQ(form.Players[0]->Data.ShipFile, form.Menu->Ships[0]);
    form.FormKeyDown(27, 0);  // pause
    EXPECT_EQ(form.Menu->Screen, 90);
    form.FormKeyDown(27, 0);  // only sounds on the pause screen
    EXPECT_TRUE(form.Menu->MenuActive);
    form.FormKeyDown(13, 0);  // RESUME
    EXPECT_FALSE(form.Menu->MenuActive);
    form.FormKeyDown(27, 0);
    form.FormKeyDown(40, 0);  // EXIT GAME
    form.FormKeyDown(32, 0);
    EXPECT_EQ(form.Menu->Screen, 91);
    form.FormKeyDown(13, 0);  // MAIN MENU
    EXPECT_FALSE(form.GameRunning);
    EXPECT_EQ(form.Menu->Screen, 0);
    // Going back to the main menu removes the player's ship from the world.
    EXPECT_LT(form.FindObject(form.Players[0]->ObjectName), 0);
    form.FormKeyDown(27, 0);  // the quit question
    EXPECT_EQ(form.Menu->Screen, 8);
    form.FormKeyDown(13, 0);  // YES
    EXPECT_TRUE(form.CloseRequested);
}

}  // namespace
}  // namespace dl2::shelltest

namespace dl2::shelltest {
namespace {

TEST(Harness, SameSeedSameGame) {
    TempFolder dir;
    WriteBasicData(dir);
    dir.Write("Data/Maps/Level2.txt", "[Map]\nMap2D=\\Textures\\Back.dib\n[Lights]\nLight1_R=99\n");
    // The script holds Up from 0 to 1500 ms and Left from 200 to 700 ms.
    dir.Write("fly.txt", "0 key down 38\n200 key down 37\n700 key up 37\n1500 key up 38\n");
    auto run = [&](const std::string& seed) {
        std::ostringstream out, err;
        EXPECT_EQ(RunDriftlance({"driftlance2", "--headless", "--tick", "16", "--frames", "150",
                                 "--data", dir.Path(), "--seed", seed, "--start", "3",
                                 "--script", dir.Path() + "/fly.txt", "--dump-state"},
                                out, err),
                  0);
        return out.str();
    };
    // Two runs with seed 11 must print identical dumps. The whole printed state, the bot included,
    // has to follow from the seed, the data and the script alone.
    const std::string a = run("11"), b = run("11");
    EXPECT_EQ(a, b);
    const auto j = nlohmann::json::parse(a);
    EXPECT_EQ(j["mode"], 3);
    // --start 3 selects mode 3, in which the second player is a bot.
    EXPECT_EQ(j["players"][1]["isBot"], true);
}

}  // namespace
}  // namespace dl2::shelltest

namespace dl2::shelltest {
namespace {

// An exploded ship ignores held Up and Left. After ten 16 ms frames, well short of the 2000 ms
// respawn, it is still dead with zero position, velocity and rotation.
TEST(Controls, AWreckIgnoresTheThrustKey) {
    Playing p;
    auto& ship = *p.Form().Players[0];
    ship.Explode();
    p.Form().FormKeyDown(kUp, 0);
    p.Form().FormKeyDown(kLeft, 0);
    for (int i = 0; i < 10; ++i) p.Form().GameTimerTimer(16);
    EXPECT_TRUE(ship.Dead);
    EXPECT_EQ(ship.Velocity, Vec3());
    EXPECT_EQ(ship.Position, Vec3());
    EXPECT_EQ(ship.Rotation, Vec3());
}

}  // namespace
}  // namespace dl2::shelltest
