// What the menu draws: font sizes, decorations, the HUD and the high-score screens.
#include <gtest/gtest.h>

#include "tests/menu/MenuGame.h"

namespace dl2::shelltest {
namespace {

// At a client width of 600 the highlighted line is drawn at size 31 in white and the other lines
// at 25 in lime.
TEST(MenuDrawing, FontSizeFollowsTheClientWidth) {
    MenuGame g;
    g.game->platform.Recording().width = 600;
    const CanvasCall* selected = g.Drawn("START GAME");
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->fontSize, 31);
    EXPECT_EQ(selected->fontColor, CanvasRGB(255, 255, 255));
    const CanvasCall* other = g.Drawn("OPTIONS");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->fontSize, 25);
    EXPECT_EQ(other->fontColor, CanvasRGB(0, 255, 0));
    EXPECT_EQ(other->fontName, "Radio space");
    // A tiny window and a very large one still draw.
    for (int w : {1, 3840}) {
        g.game->platform.Recording().width = w;
        // Width 1 is paired with height 1 and width 3840 with height 2160, so both extremes of the
        // window size get drawn.
        g.game->platform.Recording().height = w == 1 ? 1 : 2160;
        EXPECT_NE(g.Drawn("EXIT"), nullptr);
    }
}

TEST(MenuDrawing, TechnicalLinesAndDecorationsByDetail) {
    MenuGame g;
    auto& f = g.Form();
    auto arial = [&] {
        std::vector<std::string> texts;
        for (const auto& c : g.Frame())
            if (c.fontName == "Arial" && c.op == CanvasCall::TextOut) texts.push_back(c.text);
        return texts;
    };
    // By default the version line is the only Arial text; turning on FPS and device adds two
    // lines, FPS first.
    EXPECT_EQ(arial(), std::vector<std::string>{"Driftlance 2 1.0"});
    f.Menu->ShowFPS = f.Menu->ShowDevice = true;
    const auto lines = arial();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].rfind("FPS: ", 0), 0u);
    EXPECT_EQ(lines[1], "Device: Software");

    auto& particles = f.Engine->Actors->ParticleEngine->Particles;
    f.Detail = 0;
    // Particles are cleared before each frame so the count that follows holds only what that one
    // frame added.
    particles.clear();
    g.Frame();
    // Only the logo at low detail (it lives one frame and is drawn before it expires).
    EXPECT_EQ(f.Enemies.size(), 0u);
    size_t low = particles.size();
    EXPECT_LE(low, 1u);
    f.Detail = 2;
    particles.clear();
    // A 1 ms frame at detail 2 spawns exactly one rock, of Kind 999.
    g.Frame(1);
    EXPECT_GE(particles.size(), 5u) << "logo, three sparks and flares";
    EXPECT_EQ(f.Enemies.size(), 1u) << "a rock every frame of 1 ms";
    EXPECT_EQ(f.Enemies[0]->Kind, 999);
}

TEST(MenuDrawing, FormatTimeRoundsToWholeSeconds) {
    struct Case {
        double ms;
        const char* text;
    } cases[] = {{0, "0:00"}, {59500, "1:00"}, {61000, "1:01"}, {600000, "10:00"}, {9400, "0:09"}};
    for (const auto& c : cases) EXPECT_EQ(TGameMenu::FormatTime(c.ms), c.text) << c.ms;
}

TEST(MenuDrawing, TextBoxScalesWithTheWindow) {
    RecordingSurface surface(600, 400);
    TVorakTextBox box;
    // Bounds are percentages of the surface: 25 to 75 % of 600 gives 150 to 450, and 40 to 70 % of
    // 400 gives 160 to 280.
    box.SetBounds(25, 40, 75, 70);
    box.Lines = {"Press key", "", "ESC to cancel"};
    box.Font = {"Radio space", CanvasRGB(255, 255, 255), 18};
    box.Draw(surface);
    const auto& calls = surface.canvas.calls;
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].op, CanvasCall::Rectangle);
    EXPECT_EQ(calls[0].left, 150);
    EXPECT_EQ(calls[0].top, 160);
    EXPECT_EQ(calls[0].right, 450);
    EXPECT_EQ(calls[0].bottom, 280);
    // Font size 18 is drawn at 22 on this 600-wide surface.
    EXPECT_EQ(calls[1].fontSize, 22);
    // Lines start 4 pixels below the box top (160 + 4) and step by 35; the empty line keeps its
    // row, so the third line lands at 70.
    EXPECT_EQ(calls[1].y - 164, 0);
    EXPECT_EQ(calls[2].y - 164, 35);
    EXPECT_EQ(calls[3].y - 164, 70);
    EXPECT_EQ(calls[3].right, 450) << "clipped to the box";
}

TEST(MenuHud, ReadoutsOfAnArcadeGame) {
    MenuGame g;
    auto& f = g.Form();
    f.StartGame(0, 1, "\\Data\\Ships\\Ship1.txt", "", 0);
    auto texts = [&] {
        std::vector<std::string> t;
        for (const auto& l : g.Menu().HudLines()) t.push_back(l.Text);
        return t;
    };
    auto has = [&](const std::string& s) {
        const auto t = texts();
        return std::find(t.begin(), t.end(), s) != t.end();
    };
    // Right after the start the HUD shows the banner, the wave, the countdown 4..., hull 100 and
    // the weapon name.
    EXPECT_TRUE(has("GET READY"));
    EXPECT_TRUE(has("WAVE 1"));
    EXPECT_TRUE(has("4..."));
    EXPECT_TRUE(has("100"));
    EXPECT_TRUE(has("LASER"));
    f.Players[0]->Hull = 60;
    f.Players[0]->Overspeed = true;
    f.WaveTimer = 200;
    // With Hull set to 60 the readout is 50, WaveTimer 200 turns the countdown into GO!, and the
    // Overspeed flag adds its warning.
    EXPECT_TRUE(has("50"));
    EXPECT_TRUE(has("GO!"));
    EXPECT_TRUE(has("OVERSPEED"));
    // Clearing GetReady removes only the banner; the wave line stays.
    g.Menu().GetReady = false;
    EXPECT_FALSE(has("GET READY"));
    EXPECT_TRUE(has("WAVE 1"));
    // And the frame draws them.
    EXPECT_NE(g.Drawn("50"), nullptr);

    // Icons: health, shield and one ship per life, one frame each.
    auto& particles = f.Engine->Actors->ParticleEngine->Particles;
    particles.clear();
    g.Menu().AddHudIcons();
    // One particle each for health and shield plus one per life, each living for a single frame.
    EXPECT_EQ(particles.size(), 2u + static_cast<size_t>(f.Players[0]->Lives));
    EXPECT_EQ(particles[0].Pos, Vec3(100, -378, 380));
    EXPECT_FLOAT_EQ(particles[0].Life, 1);
    // Life icons step 25 down from z 180, so the last one sits at 180 - 25 × (Lives - 1).
    EXPECT_EQ(particles.back().Pos, Vec3(100, -378, 180 - 25 * (f.Players[0]->Lives - 1)));
}

TEST(MenuHud, SurvivalClockAndSecondPlayer) {
    MenuGame g;
    auto& f = g.Form();
    f.StartGame(1, 0, "\\Data\\Ships\\Ship1.txt", "\\Data\\Ships\\Ship2.txt", 1);
    // 61000 ms shows as 1:01 at X 50; player 2's berzerk warning and hull go to the columns at X
    // 74 and 95.
    f.PlayTime = 61000;
    f.Players[1]->BerzerkTime = 5;
    std::vector<TMenuLine> lines = g.Menu().HudLines();
    auto find = [&](const std::string& text, float x) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const TMenuLine& l) { return l.Text == text && l.X == x; });
    };
    EXPECT_TRUE(find("1:01", 50));
    EXPECT_TRUE(find("BERZERKER", 74));
    EXPECT_TRUE(find("100", 95));
}

// A high-score file whose arcade NORMAL table holds 900, 800, ... 0 and survival n00b 61 s first.
void WriteHighscores(const TempFolder& dir) {
    // Ten rows scoring 900 down to 0 in steps of 100, in the section the menu shows as ARCADE
    // NORMAL.
    std::string text = "[Arcade_1]\n";
    for (int i = 0; i < 10; ++i)
        text += "Name" + std::to_string(i) + "=Pilot" + std::to_string(i) + "\nScore" +
                std::to_string(i) + "=" + std::to_string(900 - 100 * i) + "\n";
    // A single survival n00b row whose 61000 ms is shown as 1:01.
    text += "[Survival_0]\nName0=Stayer\nScore0=61000\n";
    dir.Write("Highscore", text);
}

std::vector<std::string> Texts(TGameMenu& m) {
    std::vector<std::string> t;
    for (const auto& l : m.ScreenLines()) t.push_back(l.Text);
    return t;
}

bool Contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

TEST(MenuHighScores, BrowsingWrapsOverTheEightTables) {
    MenuGame g;
    WriteHighscores(g.dir);
    auto& m = g.Menu();
    m.ShowScreen(0);
    // Three Downs and Select on the main menu open screen 3, which starts on the ARCADE n00b
    // table.
    g.Keys({kDown, kDown, kDown, kSelect});
    EXPECT_EQ(m.Screen, 3);
    EXPECT_EQ(Texts(m)[0], "-- ARCADE n00b --");
    // Left from the first table wraps to the last one, SURVIVAL X-TRM-E; the file has no section
    // for it, yet QUILLON is listed.
    g.Keys({kLeft});
    auto t = Texts(m);
    EXPECT_EQ(t[0], "-- SURVIVAL X-TRM-E --");
    EXPECT_TRUE(Contains(t, "QUILLON"));
    g.Keys({kDown});  // back to arcade n00b
    g.Keys({kRight});
    t = Texts(m);
    EXPECT_EQ(t[0], "-- ARCADE NORMAL --");
    EXPECT_TRUE(Contains(t, "Pilot0"));
    EXPECT_TRUE(Contains(t, "900"));
    EXPECT_TRUE(Contains(t, "USE ARROW KEYS TO BROWSE"));
    // From table 3, Right reaches SURVIVAL n00b and puts the highlight back on entry 0.
    m.HighScoreTable = 3;
    g.Keys({kRight});
    t = Texts(m);
    EXPECT_EQ(t[0], "-- SURVIVAL n00b --");
    EXPECT_TRUE(Contains(t, "1:01")) << "survival shows minutes and seconds";
    EXPECT_EQ(m.Selected, 0);
    g.Keys({kBack});
    EXPECT_EQ(m.Screen, 0);
}

TEST(MenuHighScores, MissingFileDrawsNoRows) {
    MenuGame g;
    g.Menu().ShowScreen(3);
    const auto t = Texts(g.Menu());
    EXPECT_EQ(t.size(), 2u);  // title and footer
    // With no file to read, browsing with Right still leaves screen 3 open.
    g.Keys({kRight, kRight});
    EXPECT_EQ(g.Menu().Screen, 3);
}

TEST(MenuHighScores, BothPlayersEnterTheirNamesInTurn) {
    MenuGame g;
    WriteHighscores(g.dir);
    auto& f = g.Form();
    auto& m = g.Menu();
    f.StartGame(0, 1, "\\Data\\Ships\\Ship1.txt", "\\Data\\Ships\\Ship2.txt", 1);
    f.Players[0]->Score = 850;
    f.Players[1]->Score = 650;
    // Both scores beat rows of the table written above, so game over opens name entry, screen 92,
    // for player 1 first.
    f.GameOver();
    ASSERT_EQ(m.Screen, 92);
    EXPECT_EQ(m.SetupPlayer, 0);
    auto type = [&](const std::string& text) {
        for (char ch : text) {
            uint8_t c = static_cast<uint8_t>(ch);
            f.FormKeyPress(c);
            f.GameTimerTimer(10);  // one character a frame, as typed
        }
    };
    // The backspace removes the e and the control character 1 is dropped, which leaves Axl.
    type("Axe\bl\x01");
    EXPECT_EQ(m.EnteredName, "Axl");
    auto t = Texts(m);
    EXPECT_TRUE(Contains(t, "PLAYER 1"));
    EXPECT_TRUE(Contains(t, "850"));
    EXPECT_TRUE(Contains(t, "Axl"));
    f.FormKeyDown(27, 0);  // only sounds
    EXPECT_EQ(m.Screen, 92);
    f.FormKeyDown(13, 0);  // DONE
    ASSERT_EQ(m.Screen, 92) << "player 2 ranks on the updated table";
    EXPECT_EQ(m.SetupPlayer, 1);
    EXPECT_EQ(m.EnteredName, "Axl") << "player 2 starts with player 1's name";
    // Three backspaces clear the name inherited from player 1.
    type("\b\b\bBo");
    f.FormKeyDown(13, 0);
    // Once the last player is done, screen 91 follows.
    EXPECT_EQ(m.Screen, 91);
    m.HandleKey(kSelect);  // MAIN MENU
    m.ShowScreen(3);
    m.HandleKey(kRight);
    t = Texts(m);
    // 900 Pilot0, 850 Axl, 800 Pilot1, ..., 650 Bo after 700 Pilot2
    auto at = [&](const std::string& s) { return std::find(t.begin(), t.end(), s) - t.begin(); };
    EXPECT_LT(at("Pilot0"), at("Axl"));
    EXPECT_LT(at("Axl"), at("Pilot1"));
    EXPECT_LT(at("Pilot2"), at("Bo"));
    EXPECT_LT(at("Bo"), at("Pilot3"));
    EXPECT_EQ(m.EnteredName, "") << "emptied by the HIGHSCORE screen";
}

TEST(MenuHighScores, LongAndControlFilledNamesStayUsable) {
    MenuGame g;
    WriteHighscores(g.dir);
    auto& f = g.Form();
    f.StartGame(0, 1, "\\Data\\Ships\\Ship1.txt", "", 0);
    f.Players[0]->Score = 5000;
    f.GameOver();
    ASSERT_EQ(g.Menu().Screen, 92);
    for (int i = 0; i < 3000; ++i) {
        // Odd i type W, even multiples of 7 (every 14th i) type BEL, and the rest type m: 1500 W,
        // 1285 m and 215 BEL.
        uint8_t c = static_cast<uint8_t>(i % 2 ? 'W' : (i % 7 == 0 ? 7 : 'm'));
        f.FormKeyPress(c);
    }
    // All 3000 presses arrive before one frame; the 2785 printable characters exceed the 2000
    // required, and BEL never enters the name.
    f.GameTimerTimer(10);
    EXPECT_GT(g.Menu().EnteredName.size(), 2000u);
    EXPECT_EQ(g.Menu().EnteredName.find('\x07'), std::string::npos);
    f.FormKeyDown(13, 0);
    EXPECT_EQ(g.Menu().Screen, 91);
}

}  // namespace
}  // namespace dl2::shelltest
