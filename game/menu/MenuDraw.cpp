// Drawing of the menu screens, their decorations, the credits, the technical lines and the
// readouts of play. Everything is laid out in percent of the window and redrawn every frame.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "engine/Particles.h"
#include "engine/V3DActors.h"
#include "engine/World.h"
#include "game/effects/GFX.h"
#include "game/menu/KeyInput.h"
#include "game/menu/Menu.h"
#include "game/network/Network.h"
#include "game/objects/PlayerShip.h"
#include "game/objects/Weapons.h"
#include "game/shell/Main.h"

namespace dl2 {

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
constexpr uint32_t kLime = CanvasRGB(0, 255, 0);
constexpr uint32_t kWhite = CanvasRGB(255, 255, 255);
constexpr uint32_t kRed = CanvasRGB(255, 0, 0);
constexpr uint32_t kGreen = CanvasRGB(0, 128, 0);

// Non-finite input gives 0, and clamping to plus or minus two billion keeps the int conversion in
// range. Ties follow the current rounding mode, round-half-even by default.
int Nearest(double v) {
    if (!std::isfinite(v)) return 0;
    v = std::clamp(v, -2e9, 2e9);
    return static_cast<int>(std::nearbyint(v));
}

// Indexed by ChosenMode and ChosenDifficulty, which ScreenLines clamps to 0..3 first.
const char* const kModeNames[4] = {"GAME MODE - ARCADE", "GAME MODE - SURVIVAL",
                                   "GAME MODE - DEATHMATCH", "GAME MODE - DEMO BOTMATCH"};
const char* const kDifficultyNames[4] = {"n00b", "NORMAL", "HARDCORE", "X-TRM-E"};
const char* const kQuitQuestions[5] = {"Already quitting?", "Are you chicken?",
                                       "Leaving wonderland so soon?", "Should I kick your arse?",
                                       "You want to admire your desktop?"};

// The size number sets both the font size and the vertical spacing around the credit line.
struct CreditLine {
    const char* text;
    int size;
};
// Our own contributor lines.
const CreditLine kCredits[] = {
    {"-- CREDITS --", 25},
    {"Driftlance 2", 30},
    {" ", 10},
    {"Programming", 20},
    {"Vorak3D Game engine", 15},
    {"The Driftlance 2 developers", 10},
    {"Linux port contributors", 10},
    {"Visual effects", 15},
    {"The effects team", 10},
    {"Sound engine", 15},
    {"SDL2_mixer and its authors", 10},
    {"Textures", 15},
    {"Generated content", 10},
    {"The content generator", 10},
    {"Models", 15},
    {"Generated meshes", 10},
    {"Game design and modeling", 20},
    {"The design team", 10},
    {"Everyone who sent ideas", 10},
    {"Soundtrack", 20},
    {"Generated tunes", 10},
    {" ", 10},
    {"Special thanx to", 20},
    {"The Debian project", 10},
    {"Anybody playing this game", 10},
    {"", 10},
    {"-- Beta testers --", 20},
    {"The test suite", 10},
    {"Xvfb", 10},
    {"You", 10},
    {" ", 20},
    {"Free software: share and enjoy", 10},
};


// A strength of 0 gives 0 instead of dividing by zero; hull 75 of 150 gives 50.
int Percent(int value, int strength) {
    if (strength == 0) return 0;
    return Nearest(static_cast<double>(value) / strength * 100.0);
}

// Builds a menu line: index matches Selected for highlighting, and position is in percent of the
// window.
TMenuLine Item(int index, int size, float x, float y, std::string text) {
    TMenuLine l;
    l.IsItem = true;
    l.Index = index;
    l.Size = size;
    l.X = x;
    l.Y = y;
    l.Text = std::move(text);
    return l;
}

// Builds a plain line with its own alignment and colour; it is never highlighted.
TMenuLine Text(int align, int size, float x, float y, std::string text, uint32_t color) {
    TMenuLine l;
    l.IsItem = false;
    l.Align = align;
    l.Size = size;
    l.X = x;
    l.Y = y;
    l.Text = std::move(text);
    l.Color = color;
    return l;
}
}  // namespace

// Scales with window width: 800 pixels and size 25 give 8 * 25 / 6, about 33.3, rounded to 33.
int TGameMenu::FontSize(int size) const {
    return Nearest(form_.Surface().Width() / 100.0 * size / 6.0);
}

// ---------------------------------------------------------------------------------------------
// Per frame

void TGameMenu::UpdateFps() {
    // Frame times are summed until a second has passed: 58 frames in 1015 ms give 57.1, shown as
    // 57. Both counters then restart.
    fpsTime_ += static_cast<float>(form_.LastLag);
    ++fpsFrames_;
    if (fpsTime_ >= 1000) {
        fps_ = Nearest(fpsFrames_ * 1000.0 / fpsTime_);
        fpsTime_ = 0;
        fpsFrames_ = 0;
    }
}

// Sends the characters typed since the last frame to the field the screen is editing. Appending
// before ApplyTyping lets a backspace remove a character typed earlier.
void TGameMenu::TakeTyping() {
    if (!form_.KeyInput) return;
    TKeyInput& input = *form_.KeyInput;
    if (Screen == 16 && Selected == 1 && form_.Players[0]) {
        std::string& name = form_.Players[0]->PlayerName;
        name = TKeyInput::ApplyTyping(name + input.TakeText());
    } else if (Screen == 92) {
        EnteredName = TKeyInput::ApplyTyping(EnteredName + input.TakeText());
    } else if (Screen == 11 && Selected == 0) {
        ServerName = TKeyInput::ApplyTyping(ServerName + input.TakeText());
    } else if (Screen == 10 && EnteringAddress) {
        // The raw text, with any Enter or Escape byte, is checked before ApplyTyping removes those
        // control bytes.
        ServerAddress += input.TakeText();
        if (ServerAddress.size() >= 2) {
            for (size_t i = 0; i < ServerAddress.size(); ++i) {
                // Enter ends the entry and keeps the address; Escape ends it and throws the
                // address away.
                if (ServerAddress[i] == 13) EnteringAddress = false;
                if (ServerAddress[i] == 27) {
                    EnteringAddress = false;
                    ServerAddress.clear();
                    break;
                }
            }
        }
        ServerAddress = TKeyInput::ApplyTyping(ServerAddress);
    }
}

void TGameMenu::UpdateAndDraw(float ms) {
    // Clock counts seconds and turns the ship preview.
    Clock += ms / 1000.0f;
    // The caret timer runs from 500 down to 0 ms; ScreenLines shows the caret while it is above
    // 250, giving half a second on and half off.
    CaretTimer -= ms;
    if (CaretTimer < 0) CaretTimer = 500;
    UpdateFps();
    ICanvas& canvas = form_.Surface().Canvas();
    canvas.SetBrushStyle(BrushStyle::Clear);
    if (MenuActive) {
        // The logo is added again on every menu frame except during the credits.
        if (Screen != 999) AddLogoParticle();
        const Vec3 zero(0, 0, 0);
        auto flare = [&] {
            // Flares appear at x -4000 with y and z each random in -3000..2999.
            const float r1 = static_cast<float>(form_.Rng.Next(6000) - 3000);
            const float r2 = static_cast<float>(form_.Rng.Next(6000) - 3000);
            if (form_.GFX) form_.GFX->EffectParticle(Vec3(-4000, r1, r2), zero, form_.Images.Flare, 9, false);
        };
        // High detail adds a second flare each frame. Outside a game it also spawns a rock with a
        // chance of about one in the rounded frame time: at 16 ms that is one in 16, and at 1 ms
        // or less every frame.
        if (form_.Detail == 2) {
            flare();
            if (!form_.GameRunning) {
                const int n = Nearest(ms);
                if (n <= 1 || form_.Rng.Next(n) == 0)
                    form_.SpawnEnemy("\\Textures\\Default.jpg", form_.Meshes.RockSmall.Index, 999);
            }
        }
        flare();
        TakeTyping();
        // With no sessions listed, the highlight leaves the empty rows and lands on PREV.
        if (Screen == 10 && Sessions.empty() && Selected >= 0 && Selected <= 7) Selected = 8;
        // Screen 11 needs SessionType in -3..-1, so any other value starts at -1.
        if (Screen == 11 && form_.SessionType >= 0) form_.SessionType = -1;
        if ((Screen == 14 || Screen == 16) && form_.Players[0]) {
            TPlayerShip& p1 = *form_.Players[0];
            // The preview ship sits at a fixed place and turns about its first axis as Clock
            // grows.
            p1.Position = Vec3(380, 60, 45);
            p1.Rotation = Vec3(Clock, kPi / 2, kPi / 2);
            if (form_.Engine && !p1.ObjectName.empty())
                form_.PositionObject(p1.ObjectName, p1.Position, p1.Rotation, p1.Scale);
        }
        if (Screen == 999) {
            DrawCredits(ms);
        } else {
            DrawLines(ScreenLines());
            // The key prompt covers the controls screen while CaptureActive is set.
            if (Screen == 7 && form_.CaptureActive) KeyPromptBox.Draw(form_.Surface());
            if (Screen == 10 && EnteringAddress) {
                // The third line of the box shows the address typed so far with an underscore
                // after it.
                if (AddressBox.Lines.size() >= 3) AddressBox.Lines[2] = ServerAddress + "_";
                AddressBox.Draw(form_.Surface());
            }
        }
    }

    // The technical lines are drawn in Arial whether or not the menu is showing, so the canvas is
    // set up again here.
    canvas.SetBrushStyle(BrushStyle::Clear);
    canvas.SetFontName("Arial");
    canvas.SetFontBold(false);
    canvas.SetFontSize(12);
    canvas.SetFontColor(kWhite);
    if (ShowFPS) canvas.TextOut(10, 20, "FPS: " + std::to_string(fps_));
    if (ShowDevice)
        canvas.TextOut(10, 34, form_.Platform().Headless() ? "Device: Software" : "Device: Hardware");
    canvas.SetFontSize(8);
    if (Screen == 0)
        canvas.TextOut(10, form_.Surface().Height() - 16,
                       form_.DevMode ? "Driftlance 2 1.0 DevMode" : "Driftlance 2 1.0");

    // The readouts of play are drawn only while the menu is hidden.
    if (!MenuActive) DrawHud();
    canvas.Release();
}

void TGameMenu::DrawLines(const std::vector<TMenuLine>& lines) {
    for (const auto& l : lines) {
        if (l.IsItem)
            DrawItem(l.Index, l.Size, l.X, l.Y, l.Text);
        else
            DrawText(l.Align, l.Size, l.X, l.Y, l.Text, l.Color);
    }
}

void TGameMenu::DrawItem(int index, int size, float x, float y, const std::string& text) {
    // Each frame the highlighted item adds three green sparks. Percent coordinates become scene
    // offsets around the centre: x 50, y 50 maps to 0, and x 75 to 250.
    if (Screen != 999 && index == Selected)
        for (int i = 0; i < 3; ++i)
            AddItemSpark(Vec3(0, (y - 50) * 10, (x - 50) * 10), form_.Images.Flare, 100, true);
    ICanvas& c = form_.Surface().Canvas();
    c.SetFontName("Radio space");
    c.SetFontBold(false);
    const int g = FontSize(size);
    // The highlighted item is a quarter larger and white: a size of 33 becomes 41.
    if (index == Selected) {
        c.SetFontColor(kWhite);
        c.SetFontSize(g + g / 4);
    } else {
        c.SetFontColor(kLime);
        c.SetFontSize(g);
    }
    // During the credits Selected is -999, so every credits line matches it. The colour then moves
    // from blue to green as the line goes down: at y 40 it is green 100 and blue 155.
    if (Selected == -999) {
        if (y < 1)
            c.SetFontColor(CanvasRGB(0, 0, 255));
        else
            c.SetFontColor(CanvasRGB(0, static_cast<uint8_t>(std::clamp(Nearest(2.5 * y), 0, 255)),
                                     static_cast<uint8_t>(std::clamp(Nearest(255 - 2.5 * y), 0, 255))));
    }
    const double w = form_.Surface().Width(), h = form_.Surface().Height();
    const int width = c.TextWidth(text);
    // X is the centre of the text, in percent of the client width.
    int left = Nearest(x * w / 100 - width / 2.0);
    // A line centred near an edge (the ship texts at a quarter of the width) would lose its
    // first letters: it moves inside the window when it fits there at all.
    if (width <= w) left = std::clamp(left, 0, static_cast<int>(w) - width);
    // Y is the vertical centre of the text, in percent of the client height.
    const int top = Nearest(y * h / 100 - c.TextHeight(text) / 2.0);
    c.SetBrushStyle(BrushStyle::Clear);
    c.TextOut(left, top, text);
}

void TGameMenu::DrawText(int align, int size, float x, float y, const std::string& text,
                         uint32_t color) {
    ICanvas& c = form_.Surface().Canvas();
    c.SetFontName("Radio space");
    c.SetFontBold(false);
    c.SetFontColor(color);
    c.SetFontSize(FontSize(size));
    const double w = form_.Surface().Width(), h = form_.Surface().Height();
    const int top = Nearest(y * h / 100 - c.TextHeight(text) / 2.0);
    int left = Nearest(x * w / 100);
    // Alignment 1 centres on X and 2 puts the right edge at X; 0 leaves the left edge at X.
    if (align == 1) left -= c.TextWidth(text) / 2;
    if (align == 2) left -= c.TextWidth(text);
    c.SetBrushStyle(BrushStyle::Clear);
    c.TextOut(left, top, text);
}

// ---------------------------------------------------------------------------------------------
// Decorations

void TGameMenu::AddItemSpark(const Vec3& p, int texture, int size, bool green) {
    // Low detail, or no engine, draws no sparks.
    if (form_.Detail == 0 || !form_.Engine) return;
    auto& engine = *form_.Engine->Actors->ParticleEngine;
    Random& rng = form_.Rng;
    TVorak3D_Particle part;
    const float r = static_cast<float>(rng.Next(600));
    // Depth spreads randomly from -300 to 299 around the negated z.
    part.Pos = Vec3(p.x, p.y, r - 300 - p.z);
    const float a = static_cast<float>(rng.Next(10));
    const float b = static_cast<float>(rng.Next(10));
    const float cc = static_cast<float>(rng.Next(10));
    // Each velocity component is (n - 5) / 50 for n in 0..9, so it runs from -0.1 to 0.08.
    part.Velocity = Vec3((a - 5) / 50, (b - 5) / 50, (cc - 5) / 50);
    part.Rot = Vec3(0, 0, 0);
    part.FaceCamera = false;
    // Green sparks get a random brightness from 0 to 99; the others are white.
    part.Color = green ? Vec3(0, static_cast<float>(rng.Next(100)), 0) : Vec3(256, 256, 256);
    part.TargetColor = Vec3(0, 0, 0);
    part.TextureId = texture;
    part.Life = 500;
    part.Size = Vec3(static_cast<float>(size), static_cast<float>(size), 0);
    // The new particle is copied into the slot whose index AddParticle returns.
    engine.Particles[static_cast<size_t>(engine.AddParticle())] = part;
}

void TGameMenu::AddLogoParticle() {
    if (!form_.Engine) return;
    auto& engine = *form_.Engine->Actors->ParticleEngine;
    TVorak3D_Particle part;
    part.Pos = Vec3(300, -140, 0);
    part.Rot = Vec3(0, -kPi, -kPi / 2);
    part.FaceCamera = false;
    part.Color = part.TargetColor = Vec3(255, 255, 255);
    part.TextureId = form_.Images.Logo;
    // UpdateAndDraw adds the logo again on every menu frame, each time with a life of 1.
    part.Life = 1;
    part.Size = Vec3(60, 120, 0);
    engine.Particles[static_cast<size_t>(engine.AddParticle())] = part;
}

void TGameMenu::AddHudIcon(const Vec3& o, const Vec3& rotation, int texture) {
    if (!form_.Engine) return;
    auto& engine = *form_.Engine->Actors->ParticleEngine;
    const Vec3 c = form_.Engine->CameraPos;
    TVorak3D_Particle part;
    // Icons are placed relative to the camera with its y and z swapped: the offset's y is added to
    // the camera's z and its z to the camera's y.
    part.Pos = Vec3(o.x + c.x - 500, o.y + c.z, o.z + c.y);
    part.Rot = rotation;
    part.FaceCamera = false;
    part.Color = part.TargetColor = Vec3(255, 255, 255);
    part.TextureId = texture;
    part.Life = 1;
    part.Size = Vec3(12, 12, 0);
    engine.Particles[static_cast<size_t>(engine.AddParticle())] = part;
}

// Player 1's icons sit at positive z, with one ship icon per life every 25 units downward from
// 180. Player 2's are mirrored at negative z and drawn with the opposite rotation.
void TGameMenu::AddHudIcons() {
    const auto& img = form_.Images;
    const Vec3 rot(0, kPi, -kPi / 2);
    const Vec3 rot2(0, kPi, kPi / 2);
    const TPlayerShip* p1 = form_.Players[0].get();
    const TPlayerShip* p2 = form_.Players[1].get();
    if (p1) {
        AddHudIcon(Vec3(100, -378, 380), rot, img.HudHealth);
        AddHudIcon(Vec3(100, -378, 280), rot, img.HudShield);
        // A corrupt count must not flood the particle list.
        for (int i = 0; i < std::min(p1->Lives, 50); ++i)
            AddHudIcon(Vec3(100, -378, 180.0f - 25.0f * i), rot, img.HudShip);
    }
    if (p2 && p2->Active) {
        AddHudIcon(Vec3(100, -378, -380), rot, img.HudHealth);
        AddHudIcon(Vec3(100, -378, -280), rot, img.HudShield);
        for (int i = 0; i < std::min(p2->Lives, 50); ++i)
            AddHudIcon(Vec3(100, -378, 25.0f * i - 180.0f), rot2, img.HudShip);
    }
}

// ---------------------------------------------------------------------------------------------
// Credits

void TGameMenu::DrawCreditsLine(const std::string& text, int size) {
    // Each line takes a third of its size above and half below: a size-20 line advances the offset
    // by about 16.7 percent.
    CreditsOffset += size / 3.0f;
    DrawItem(-999, size, 50, CreditsTop + CreditsOffset, text);
    CreditsOffset += size / 2.0f;
}

void TGameMenu::DrawCredits(float ms) {
    // Every credits line is drawn as item -999, so all of them match Selected and take DrawItem's
    // larger size and credits colouring. Screen 999 adds no sparks.
    Selected = -999;
    // The credits rise one percent of the height every 100 ms.
    CreditsTop -= ms / 100;
    CreditsOffset = 0;
    for (const auto& line : kCredits) DrawCreditsLine(line.text, line.size);
    // CreditsOffset now holds the full height of the list. Once CreditsTop falls below its
    // negative, the last line has passed the top and the main menu returns.
    if (-CreditsOffset > CreditsTop) ShowScreen(0);
}

// ---------------------------------------------------------------------------------------------
// Screen layouts

std::vector<TMenuLine> TGameMenu::ScreenLines() {
    std::vector<TMenuLine> l;
    auto title = [&](const std::string& t) { l.push_back(Item(-1, 30, 50, 35, t)); };
    // Items are numbered from 0 in the order given, so Selected counts the same way
    // HandleScreenKey wraps it.
    auto items = [&](std::initializer_list<const char*> texts, int size, float y0, float step) {
        int i = 0;
        for (const char* t : texts) {
            l.push_back(Item(i, size, 50, y0 + step * i, t));
            ++i;
        }
    };
    // Screens 11 and 16 use this to blink the underscore after a field being typed.
    const bool caret = CaretTimer > 250;
    TPlayerShip* p1 = form_.Players[0].get();
    TPlayerShip* p2 = form_.Players[1].get();
    auto shipTexts = [&] {
        if (!p1) return;
        l.push_back(Item(-1, 15, 25, 46, "Acceleration: " + p1->Data.StrAccel));
        l.push_back(Item(-1, 15, 25, 50, "Turning: " + p1->Data.StrTurn));
        l.push_back(Item(-1, 15, 25, 54, "Weapon: " + p1->Data.StrWeap));
        l.push_back(Item(-1, 15, 25, 58, "Strength: " + p1->Data.StrStrengt));
    };
    const std::string shipName = p1 ? p1->Data.Name : std::string();
    switch (Screen) {
        case 0:
            title("-- MAIN MENU --");
            items({"START GAME", "MULTIPLAYER", "OPTIONS", "HIGHSCORE", "CREDITS", "EXIT"}, 25, 50, 8);
            break;
        case 2:
            title("-- MULTI PLAYER --");
            items({"SINGLE PC", "NETWORK", "INTERNET", "BACK"}, 25, 50, 10);
            break;
        case 3: {
            static const char* const kTables[8] = {
                "-- ARCADE n00b --",   "-- ARCADE NORMAL --",   "-- ARCADE HARDCORE --",
                "-- ARCADE X-TRM-E --", "-- SURVIVAL n00b --", "-- SURVIVAL NORMAL --",
                "-- SURVIVAL HARDCORE --", "-- SURVIVAL X-TRM-E --"};
            // Clamped so that a stored table outside 0..7 still has a title.
            title(kTables[std::clamp(HighScoreTable, 0, 7)]);
            const bool survival = HighScoreTable >= 4;
            // At most ten rows: names left-aligned at 20 percent and scores right-aligned at 80.
            // Survival scores are times in milliseconds, shown as minutes and seconds.
            for (size_t i = 0; i < 10 && 2 * i + 1 < HighScoreLines.size(); ++i) {
                const float y = 45.0f + 5.0f * static_cast<float>(i);
                const std::string& score = HighScoreLines[2 * i + 1];
                l.push_back(Text(0, 15, 20, y, HighScoreLines[2 * i], kLime));
                l.push_back(Text(2, 15, 80, y, survival ? FormatTime(std::atof(score.c_str())) : score, kLime));
            }
            l.push_back(Item(-1, 10, 50, 96, "USE ARROW KEYS TO BROWSE"));
            break;
        }
        case 4:
            title("-- OPTIONS --");
            items({"VIDEO", "AUDIO", "NETWORK", "CONTROLS", "BACK"}, 25, 50, 10);
            break;
        case 5: {
            title("-- VIDEO --");
            static const char* const kDetail[3] = {"DETAIL: LOW", "DETAIL: MEDIUM", "DETAIL: HIGH"};
            const int d = std::clamp(form_.Detail, 0, 2);
            l.push_back(Item(0, 25, 50, 50, kDetail[d]));
            // The item names the mode the toggle would switch to.
            l.push_back(Item(1, 25, 50, 60, form_.Platform().IsFullscreen() ? "WINDOWED" : "FULLSCREEN"));
            l.push_back(Item(2, 25, 50, 70, "BACK"));
            break;
        }
        case 6:
            title("-- AIDIO --");
            l.push_back(Item(0, 25, 50, 50, "MASTER: " + LevelBar(form_.MasterVolume)));
            l.push_back(Item(1, 25, 50, 60, "SOUND: " + LevelBar(form_.SoundVolume)));
            l.push_back(Item(2, 25, 50, 70, "MUSIC: " + LevelBar(form_.MusicVolume)));
            l.push_back(Item(3, 25, 50, 80, "BACK"));
            break;
        case 7: {
            title("-- CONTROLS --");
            static const char* const kNames[4] = {"Thrust ", "Turn left ", "Turn right ", "Fire weapon "};
            for (int p = 0; p < 2; ++p) {
                const float x = p == 0 ? 25.0f : 75.0f;
                l.push_back(Item(-1, 25, x, 48, p == 0 ? "Player 1" : "Player 2"));
                const TPlayerControls& c = form_.Controls[p];
                const int32_t codes[4] = {c.UP, c.LEFT, c.RIGHT, c.SHOOT};
                // The item index p * 4 + r is the same one HandleScreenKey splits with / 4 and % 4
                // on screen 7.
                for (int r = 0; r < 4; ++r)
                    l.push_back(Item(p * 4 + r, 15, x, 58.0f + 6.0f * r, kNames[r] + KeyName(codes[r])));
            }
            l.push_back(Item(8, 25, 50, 90, "BACK"));
            break;
        }
        case 8:
            title("-- QUIT --");
            l.push_back(Item(-1, 15, 50, 50, kQuitQuestions[std::clamp(QuitQuestion, 0, 4)]));
            l.push_back(Item(0, 30, 25, 70, "YES"));
            l.push_back(Item(1, 30, 75, 70, "NO"));
            break;
        case 10: {
            title(Internet ? "-- INTERNET --" : "-- LOCAL NETWORK --");
            const int count = static_cast<int>(Sessions.size());
            int lastRow = -1;
            // The rows of the current page are shown, and the last one drawn is recorded for
            // SessionListKey to use as a movement limit.
            for (int r = 0; r < 8; ++r) {
                const int index = SessionPage * 8 + r;
                if (index >= count) break;
                l.push_back(Item(r, 10, 50, 45.0f + 5.0f * r, Sessions[index]));
                lastRow = r;
            }
            LastSessionRow = lastRow;
            if (count == 0) l.push_back(Item(-1, 20, 50, 50, "No sessions found!"));
            l.push_back(Item(8, 18, 15, 86, "PREV"));
            // The page counter is count / 8 + 1: no sessions show "1/1" and 8 sessions "1/2".
            l.push_back(Item(-1, 18, 35, 86,
                             std::to_string(SessionPage + 1) + "/" + std::to_string(count / 8 + 1)));
            l.push_back(Item(9, 18, 55, 86, "NEXT"));
            l.push_back(Item(10, 18, 80, 86, "REFRESH"));
            l.push_back(Item(11, 18, 15, 92, "CREATE"));
            if (Internet) l.push_back(Item(12, 18, 50, 92, "SPECIFY"));
            l.push_back(Item(13, 18, 80, 92, "BACK"));
            break;
        }
        case 11: {
            title("-- CREATE SESSION --");
            l.push_back(Item(-1, 15, 50, 45, "Server name"));
            const bool typing = Selected == 0 && caret;
            // The typed server name gets a caret while row 0 is highlighted and the caret is in
            // its visible half.
            l.push_back(Item(0, 15, 50, 52, typing ? " " + ServerName + "_" : ServerName));
            l.push_back(Item(1, 15, 50, 60, "Gametype Deathmatch"));
            l.push_back(Item(2, 15, 50, 68, "Setup game"));
            l.push_back(Item(3, 15, 50, 76, "Start server"));
            l.push_back(Item(4, 15, 50, 84, "BACK"));
            break;
        }
        case 12: {
            l.push_back(Item(-1, 15, 50, 45, StatusLine1));
            l.push_back(Item(-1, 15, 50, 55, StatusLine2));
            // Milliseconds become whole seconds; a negative clock shows 0.
            const int seconds = form_.SessionClock < 0 ? 0 : form_.SessionClock / 1000;
            l.push_back(Item(-1, 10, 50, 70, std::to_string(seconds) + "..."));
            l.push_back(Item(0, 15, 50, 85, "DISCONNECT"));
            break;
        }
        case 13:
            title("-- GAME SETUP --");
            l.push_back(Item(0, 25, 50, 60, "MAX. Players " + std::to_string(form_.MaxNetPlayers)));
            l.push_back(Item(1, 25, 50, 80, "BACK"));
            break;
        case 14:
            title(TwoPlayers ? (SetupPlayer == 0 ? "-- PLAYER 1 --" : "-- PLAYER 2 --")
                             : "-- SELECT SHIP --");
            // On the first pass of a two-player setup, the confirm item leads on to player 2.
            l.push_back(Item(0, 25, 75, 50, SetupPlayer == 0 && TwoPlayers == 1 ? "PLAYER 2" : "START"));
            l.push_back(Item(1, 25, 75, 60, "MODEL"));
            l.push_back(Item(-1, 20, 75, 70, shipName));
            l.push_back(Item(2, 25, 75, 80, "BACK"));
            shipTexts();
            break;
        case 15:
            title("-- SINGLE PLAYER --");
            l.push_back(Item(0, 25, 50, 50, "SELECT SHIP"));
            l.push_back(Item(1, 20, 50, 60, kModeNames[std::clamp(ChosenMode, 0, 3)]));
            l.push_back(Item(2, 20, 50, 70,
                             std::string("DIFFICULTY - ") + kDifficultyNames[std::clamp(ChosenDifficulty, 0, 3)]));
            l.push_back(Item(3, 25, 50, 80, "BACK"));
            break;
        case 16: {
            title("-- NETWORK --");
            l.push_back(Item(0, 25, 75, 50, "MODEL"));
            l.push_back(Item(-1, 20, 75, 60, shipName));
            l.push_back(Item(1, 25, 75, 70, "NAME"));
            const std::string name = p1 ? p1->PlayerName : std::string();
            l.push_back(Item(-1, 20, 75, 80, Selected == 1 && caret ? name + "_" : name));
            l.push_back(Item(2, 25, 75, 90, "BACK"));
            shipTexts();
            break;
        }
        case 90:
            title("-- GAME PAUSE --");
            l.push_back(Item(0, 25, 50, 60, "RESUME"));
            l.push_back(Item(1, 25, 50, 70, "EXIT GAME"));
            break;
        case 91: {
            title("-- GAME OVER --");
            // Mode 0 shows player 1's points and mode 1 the survival time; other modes show no
            // score.
            if (form_.GameMode == 0 && p1)
                l.push_back(Item(-1, 25, 50, 55, "SCORE: " + std::to_string(p1->Score)));
            else if (form_.GameMode == 1)
                l.push_back(Item(-1, 25, 50, 55, "SCORE: " + FormatTime(form_.PlayTime)));
            l.push_back(Item(0, 25, 50, 70, "MAIN MENU"));
            l.push_back(Item(1, 25, 50, 80, "PLAY AGAIN"));
            break;
        }
        case 92: {
            title("-- GAME OVER --");
            // SetupPlayer says whose name is being entered; it switches to 1 when player 2 also
            // ranks.
            const int player = SetupPlayer & 1;
            const TPlayerShip* ship = form_.Players[player].get();
            l.push_back(Item(-1, 25, 30, 50, "PLAYER " + std::to_string(player + 1)));
            l.push_back(Item(-1, 25, 60, 50, ship ? std::to_string(ship->Score) : std::string("0")));
            l.push_back(Item(-1, 20, 50, 70, "ENTER NAME"));
            l.push_back(Item(-1, 20, 50, 80, EnteredName));
            l.push_back(Item(0, 25, 50, 90, "DONE"));
            break;
        }
        case 93: {
            l.push_back(Text(0, 20, 10, 40, "PLAYER", kGreen));
            l.push_back(Text(0, 20, 50, 40, "SCORE", kGreen));
            l.push_back(Text(0, 20, 70, 40, "DEADS", kGreen));
            float y = 50;
            auto row = [&](const std::string& name, const TPlayerShip& s) {
                l.push_back(Text(0, 15, 10, y, name, kLime));
                l.push_back(Text(0, 15, 50, y, std::to_string(s.Score), kLime));
                l.push_back(Text(0, 15, 70, y, std::to_string(s.Deaths), kLime));
                y += 6;
            };
            if (p1) row(p1->PlayerName, *p1);
            // Entries from index 1 on are listed; player 1's row comes from Players[0] above.
            if (form_.NetPlayers) {
                const auto& list = form_.NetPlayers->Players;
                for (size_t i = 1; i < list.size(); ++i)
                    if (list[i].Ship) row(list[i].PlayerName, *list[i].Ship);
            }
            l.push_back(Item(0, 20, 50, 90, "RESUME"));
            break;
        }
        // Uses the same spacing as DrawCreditsLine, so this list matches what DrawCredits draws.
        case 999: {
            float offset = 0;
            for (const auto& line : kCredits) {
                offset += line.size / 3.0f;
                l.push_back(Item(-999, line.size, 50, CreditsTop + offset, line.text));
                offset += line.size / 2.0f;
            }
            break;
        }
        default:
            break;
    }
    (void)p2;
    return l;
}

std::vector<TMenuLine> TGameMenu::HudLines() const {
    std::vector<TMenuLine> l;
    if (GetReady) {
        l.push_back(Text(1, 20, 50, 40, "GET READY", kLime));
        l.push_back(Text(1, 25, 50, 50, "WAVE " + std::to_string(form_.WaveNumber), kLime));
        // The wave timer in milliseconds is rounded to seconds: 2400 shows "2..." and anything
        // under 500 shows "GO!".
        const int n = Nearest(form_.WaveTimer / 1000.0);
        if (n != 0)
            l.push_back(Text(1, 20, 50, 60, std::to_string(n) + "...", kLime));
        else
            l.push_back(Text(1, 30, 50, 60, "GO!", kLime));
    }
    // Player 2's readouts mirror player 1's: x(5) becomes 95, right-aligned, so the text grows
    // toward the centre.
    auto ship = [&](const TPlayerShip& s, bool right) {
        const int a = right ? 2 : 0;
        auto x = [&](float left) { return right ? 100 - left : left; };
        l.push_back(Text(a, 15, x(5), 3, std::to_string(Percent(s.Hull, s.Data.HullStrength)), kLime));
        l.push_back(Text(a, 15, x(17), 3, std::to_string(Percent(s.Shield, s.Data.SchieldStrength)), kLime));
        l.push_back(Text(a, 15, x(5), 6, std::to_string(s.Score), kLime));
        l.push_back(Text(a, 10, x(26), 6, TProjectiles::WeaponName(s.WeaponKind), kLime));
        if (s.Overspeed) l.push_back(Text(a, 10, x(5), 9, "OVERSPEED", kRed));
        if (s.BerzerkTime > 0) l.push_back(Text(a, 10, x(26), 9, "BERZERKER", kRed));
    };
    if (form_.Players[0]) ship(*form_.Players[0], false);
    if (form_.Players[1] && form_.Players[1]->Active) ship(*form_.Players[1], true);
    // The top centre shows the survival time in mode 1, or the wave number in mode 0 once the
    // get-ready text is gone.
    if (form_.GameMode == 1)
        l.push_back(Text(1, 15, 50, 3, FormatTime(form_.PlayTime), kLime));
    else if (form_.GameMode == 0 && !GetReady)
        l.push_back(Text(1, 15, 50, 3, "WAVE " + std::to_string(form_.WaveNumber), kLime));
    return l;
}

void TGameMenu::DrawHud() {
    // Every HUD line is a plain line, so each goes straight to DrawText.
    for (const auto& line : HudLines()) DrawText(line.Align, line.Size, line.X, line.Y, line.Text, line.Color);
}

}  // namespace dl2
