/*
 * Sets up the game and runs it frame by frame, with helpers for world objects, enemies, chat lines
 * and angles. FormShow reads the arguments, settles DataDir, creates the engine and registers
 * fonts; the form's first timer tick then runs InitGame once. InitGame seeds Rng, builds every
 * subsystem, loads settings, makes a transport and enables the game timer. Each GameTimerTimer
 * call then polls the session, ages chat lines, and updates and renders the frame. Object helpers
 * work with indices into the engine world's object list, because adding objects can move the
 * objects in memory.
 */
#include "game/shell/Main.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <chrono>
#include <numbers>

#include "engine/Textures.h"
#include "platform/Ascii.h"
#include "engine/World.h"
#include "engine/Lights.h"
#include "engine/V3DActors.h"
#include "game/effects/GFX.h"
#include "game/menu/Joystick.h"
#include "game/menu/KeyInput.h"
#include "game/menu/Menu.h"
#include "game/network/Network.h"
#include "game/objects/Enemeys.h"
#include "game/objects/PlayerShip.h"
#include "game/objects/Powerups.h"
#include "game/objects/Weapons.h"
#include "game/sound/Sounds.h"
#include "platform/DataPath.h"
#include "platform/IniFile.h"
#include "platform/net/EnetTransport.h"

namespace dl2 {

namespace {
// Float forms of pi used by the angle helpers below.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 2.0f * kPi;

}  // namespace

TMainForm::TMainForm(IPlatform& platform, TLogForm& log, GameOptions options)
    : platform_(platform), log_(log), options_(std::move(options)) {}

TMainForm::~TMainForm() = default;

// ---------------------------------------------------------------------------------------------
// Start-up and frame loop

void TMainForm::FormShow(const std::vector<std::string>& args, const std::string& exeDir) {
    // Verbose logging is off unless "-dev" appears among the arguments in any letter case; this
    // overrides the log's own default of verbose.
    DevMode = false;
    log_.VerboseFlag = false;
    for (const auto& a : args) {
        if (AsciiLower(a) == "-dev") {
            DevMode = true;
            log_.VerboseFlag = true;
        }
    }
    // Trailing slashes and backslashes are stripped so that appending "\\Settings.ini" gives one
    // separator; a single-character path such as "/" is left as it is.
    DataDir = options_.DataDir.empty() ? exeDir : options_.DataDir;
    while (DataDir.size() > 1 && (DataDir.back() == '/' || DataDir.back() == '\\')) DataDir.pop_back();
    // DataDir must be settled before this, since the engine receives it here.
    Engine = std::make_unique<TVorak3D_ENGINE>(Surface(), DataDir, log_, Rng);
    // The surface initialises itself once the window is shown; the engine's handler is hooked.
    Surface().Initialize();
    InstallFont();
}

void TMainForm::InstallFont() {
    // The game font plus stand-ins for the two Windows faces the game asks for by name.
    ICanvas& canvas = Surface().Canvas();
    struct Face {
        const char* face;
        const char* file;
        bool bold;
    };
    // Each face is registered twice, regular and bold; a font file that is not found is skipped
    // without any log line.
    static constexpr Face kFaces[] = {
        {"Radio space", "\\Data\\Font\\RADIO.TTF", false},
        {"Radio space", "\\Data\\Font\\RADIO.TTF", true},
        {"Arial", "\\Data\\Font\\LiberationSans-Regular.ttf", false},
        {"Arial", "\\Data\\Font\\LiberationSans-Bold.ttf", true},
        {"Courier New", "\\Data\\Font\\LiberationMono-Regular.ttf", false},
        {"Courier New", "\\Data\\Font\\LiberationMono-Bold.ttf", true},
    };
    for (const auto& f : kFaces) {
        const std::string path = ResolveDataPath(DataDir, f.file);
        if (FileExists(path)) canvas.RegisterFont(f.face, path, f.bold);
    }
}

void TMainForm::TimerTimer() {
    // One-shot: the flag is cleared before InitGame runs, so later ticks do nothing even if
    // InitGame fails.
    if (!TimerEnabled) return;
    TimerEnabled = false;
    InitGame();
}

bool TMainForm::InitGame() {
    GameRunning = false;
    TimerEnabled = false;
    SetDefaultKeys();
    TimeScale = 1.0f;
    // A seed from the options makes the random sequence repeatable between runs; otherwise the
    // clock's tick count seeds it.
    Rng.Seed(options_.HasSeed ? options_.Seed
                              : static_cast<uint64_t>(
                                    std::chrono::system_clock::now().time_since_epoch().count()));
    CaptureActive = false;
    MaxNetPlayers = 4;
    SessionClock = -1;
    // Any std::exception thrown while building subsystems logs one line and returns false; the
    // objects built before the throw are kept.
    try {
        Sounds = std::make_unique<QM_Sounds>(platform_.Audio(), platform_, log_, DataDir);
        Sounds->InitSound();
        NetPlayers = std::make_unique<TNetworkPlayers>(*this);
        KeyInput = std::make_unique<TKeyInput>();
        Engine->SetRenderMode(0);
        GFX = std::make_unique<TGFX>(*this);
        Projectiles = std::make_unique<TProjectiles>(*this);
        Menu = std::make_unique<TGameMenu>(*this);
        Powerups = std::make_unique<TPowerups>(*this);
        Joystick = std::make_unique<TJoystick>(platform_);
        Players[0] = std::make_unique<TPlayerShip>(*this);
        Players[1] = std::make_unique<TPlayerShip>(*this);
        try {
            LoadSettings(DataDir + "\\Settings.ini");
        } catch (...) {
            // the values read so far stay
        }
        // A transport set before InitGame is kept; otherwise an ENet one is made, taking the port
        // and broadcast target from the settings just loaded.
        if (!DXPlay) {
            EnetConfig net;
            if (NetPort != 0) net.port = NetPort;
            // The broadcast list holds the configured target and the local loopback address.
            if (!NetBroadcast.empty()) net.broadcastTargets = {NetBroadcast, "127.0.0.1"};
            DXPlay = std::make_unique<EnetTransport>(net);
        }
        log_.AddLine("Starting Driftlance 2 1.0");
        SetBackground("");
        Menu->ShowScreen(0);
        // The frame loop is enabled only when every step above has run.
        GameTimerEnabled = true;
        Engine->SetAmbientColor(150, 150, 150);
        IRenderDevice& device = Surface().Device();
        device.SetRenderState(D3DRS_LIGHTING, 1);
        device.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_ANISOTROPIC);
        device.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_FLATCUBIC);
    } catch (const std::exception&) {
        log_.AddLine("ERROR initializing Vorak3D");
        return false;
    }
    return true;
}

void TMainForm::GameTimerTimer(int LagCount) {
    PollSession();
    // The countdown is reduced by the frame's lag. For example, 1000 with 16 per frame reaches
    // below 1 on the 63rd frame; the session is closed then only if it is still open.
    if (DisconnectCountdown > 0) {
        DisconnectCountdown -= LagCount;
        if (DisconnectCountdown < 1 && SessionOpen()) {
            CloseSession();
            log_.AddLine("Disconnecting.... DONE");
            Menu->ShowScreen(10);
        }
    }
    // -1 means the session clock is stopped; any other value counts up by each frame's lag.
    if (SessionClock != -1) SessionClock += LagCount;
    if (SessionOpen()) AgeChatLines(LagCount);
    LastLag = LagCount;
    // For example, a lag of 16 with TimeScale 1.0 gives a FrameTime of 16.
    FrameTime = static_cast<float>(LagCount) * TimeScale;
    if (Joystick) Joystick->Poll();
    PollBindings();
    // Input is still polled while the surface cannot draw, but both the game update and rendering
    // are skipped.
    if (!Surface().CanDraw()) return;
    try {
        // The game pauses for the menu only in local play; during a network session it keeps
        // running under the menu.
        const bool paused = Menu && Menu->MenuActive && GameRunning && !SessionOpen();
        UpdateGame(paused ? 0.0f : FrameTime);
        Engine->ClearFrame();
        Engine->BeginScene();
        Engine->Render(FrameTime);
        Engine->EndScene();
        if (Menu) Menu->UpdateAndDraw(FrameTime);
        DrawChatLines();
        Engine->Flip();
    } catch (const std::exception& e) {
        // What no caller caught is reported the way the application reported it, and play goes on.
        log_.AddLine(e.what());
    }
}

// Six slots, filled from index 0 upward. When slot 5 is in use, every line moves down one slot,
// the line in slot 0 is dropped and the new line goes into slot 5. Each line starts with 5000 ms
// to live.
void TMainForm::AddChatLine(const std::string& text) {
    if (!ChatLines[5].Text.empty()) {
        for (int i = 0; i < 5; ++i) ChatLines[i] = ChatLines[i + 1];
        ChatLines[5] = {5000, text};
        return;
    }
    for (auto& line : ChatLines) {
        if (line.Text.empty()) {
            line = {5000, text};
            return;
        }
    }
}

// Every slot ages, but at most one line leaves per call, from slot 0. Several lines that expire
// together therefore go one per frame.
void TMainForm::AgeChatLines(int ms) {
    for (auto& line : ChatLines) line.Time -= static_cast<float>(ms);
    if (ChatLines[0].Time < 0) {
        for (int i = 0; i < 5; ++i) ChatLines[i] = ChatLines[i + 1];
        ChatLines[5] = {};
    }
}

void TMainForm::DrawChatLines() {
    ICanvas& canvas = Surface().Canvas();
    canvas.SetBrushStyle(BrushStyle::Clear);
    canvas.SetFontName("Arial");
    canvas.SetFontBold(false);
    canvas.SetFontSize(12);
    canvas.SetFontSize(8);
    canvas.SetFontColor(CanvasRGB(255, 255, 255));
    const int height = Surface().Height();
    // Slot 0 is drawn lowest, 16 pixels above the bottom, and each later slot 16 pixels higher, so
    // slot 5 sits at height - 96.
    for (int i = 0; i < 6; ++i)
        if (!ChatLines[i].Text.empty()) canvas.TextOut(10, height - 16 - 16 * i, ChatLines[i].Text);
    // Drawing ends by releasing the canvas.
    canvas.Release();
}

void TMainForm::FormClose() {
    StopMovie();
    try {
        // A failure while closing the session is ignored so that the settings are still saved.
        CloseSession();
    } catch (...) {
    }
    // Settings that were never read hold nothing of the player's: writing them would lose theirs.
    if (!settingsLoaded_) return;
    try {
        SaveSettings(DataDir + "\\Settings.ini");
    } catch (...) {
    }
}

void TMainForm::FormResize() {}

// ---------------------------------------------------------------------------------------------
// Shared helpers

int TMainForm::FindObject(const std::string& name) const {
    // Linear search returning the first object with that exact name, or -1 when none matches.
    const auto& objects = Engine->World->Objects;
    for (size_t i = 0; i < objects.size(); ++i)
        if (objects[i].Name == name) return static_cast<int>(i);
    return -1;
}

// Builds a copy of the source object's transform, mesh and texture names, vertices and polygons,
// with each polygon's flags and vertex references; the copy gets no name. Both objects are looked
// up again by index after every AddVertex and AddPolygon call.
int TMainForm::DuplicateObject(int source) {
    auto& world = *Engine->World;
    const int index = world.AddObject();
    // Indices stay valid; references into the vector may not after AddObject.
    {
        auto& dst = world.Objects[index];
        const auto& src = world.Objects[source];
        dst.IsInstance = src.IsInstance;
        dst.MeshName = src.MeshName;
        dst.TextureName = src.TextureName;
        dst.Scale = src.Scale;
        dst.Position = src.Position;
        dst.Rotation = src.Rotation;
    }
    const size_t vertexCount = world.Objects[source].Vertices.size();
    for (size_t k = 0; k < vertexCount; ++k) {
        const int v = world.AddVertex(index);
        world.Objects[index].ModelVertices[v] = world.Objects[source].ModelVertices[k];
    }
    const size_t polygonCount = world.Objects[source].Polygons.size();
    for (size_t p = 0; p < polygonCount; ++p) {
        const int q = world.AddPolygon(index);
        const auto& sp = world.Objects[source].Polygons[p];
        auto& dp = world.Objects[index].Polygons[q];
        dp.Alpha = sp.Alpha;
        dp.Cull = sp.Cull;
        dp.FullBright = sp.FullBright;
        for (const auto& ref : sp.VertexRefs)
            TVorak3D_World::AddVertexRef(dp, ref.Index, ref.tu, ref.tv);
    }
    return index;
}

std::string TMainForm::UniqueName(const std::string& prefix) {
    // Draws random numeric suffixes until no world object has that name; the loop ends only when a
    // free name is found.
    std::string candidate = prefix + std::to_string(Rng.Next(50000));
    while (FindObject(candidate) >= 0) candidate = prefix + std::to_string(Rng.Next(50000));
    return candidate;
}

void TMainForm::CloneObject(int source, const std::string& texture, const std::string& prefix,
                            std::string& name) {
    // An out-of-range source returns at once and leaves name untouched.
    if (source < 0 || source >= static_cast<int>(Engine->World->Objects.size())) return;
    const int index = DuplicateObject(source);
    const std::string unique = UniqueName(prefix);
    auto& obj = Engine->World->Objects[index];
    obj.Name = unique;
    obj.TextureName = texture;
    // The texture is loaded through the engine, and its id replaces the texture id of every
    // polygon in the copy.
    const int id = Engine->Textures->LoadTexture(DataDir, texture);
    for (auto& poly : Engine->World->Objects[index].Polygons) poly.TextureId = id;
    name = unique;
}

void TMainForm::PositionObject(const std::string& name, const Vec3& position, const Vec3& rotation,
                               const Vec3& scale) {
    // An unknown name is ignored; PlaceObject runs only after position, rotation and scale are all
    // set.
    const int index = FindObject(name);
    if (index < 0) return;
    auto& obj = Engine->World->Objects[index];
    obj.Position = position;
    obj.Rotation = rotation;
    obj.Scale = scale;
    Engine->World->PlaceObject(index);
}

void TMainForm::ResetCamera() {
    if (!Engine) return;
    Engine->CameraPos = Vec3(500, 0, 0);
    Engine->CameraYaw = 0;
    Engine->CameraPitch = 0;
}

int TMainForm::SpawnEnemy(const std::string& texture, int mesh, int kind) {
    // Returns the new enemy's index, which shifts down whenever an earlier enemy is removed.
    Enemies.push_back(std::make_unique<TEnemy>(*this));
    Enemies.back()->Init(texture, mesh, kind);
    return static_cast<int>(Enemies.size()) - 1;
}

void TMainForm::RemoveEnemy(int index) {
    if (index < 0 || index >= static_cast<int>(Enemies.size())) return;
    // The name is read before the erase, while the enemy still exists. If no world object carries
    // that name, only the list entry is removed.
    const std::string& name = Enemies[index]->ObjectName;
    const int object = name.empty() ? -1 : FindObject(name);
    if (object >= 0) Engine->World->DeleteObject(object);
    // Later enemies move down one index, so removing several means going from the last to the
    // first, as EndGame does.
    Enemies.erase(Enemies.begin() + index);
}

float TMainForm::CosScaled(float angle, float length) { return length * std::cos(angle); }
float TMainForm::SinScaled(float angle, float length) { return length * std::sin(angle); }

float TMainForm::Distance2D(float a1, float b1, float a2, float b2) {
    const float da = a1 - a2, db = b1 - b2;
    return std::sqrt(da * da + db * db);
}

// Gives a heading in [0, 2π) from the second point to the first. For example, a = 1 and b = -1
// gives atan(-1) + π = 3π/4, and a = -1 and b = 1 gives -π/4 + 2π = 7π/4. When b is 0 the result
// is π/2 or 3π/2, or 0 for identical points.
float TMainForm::HeadingBetween(float a1, float b1, float a2, float b2) {
    const float a = a1 - a2;
    const float b = b1 - b2;
    if (b == 0) {
        if (a > 0) return 1.5707964f;
        if (a < 0) return 4.712389f;
        return 0;
    }
    float result = std::atan(a / b);
    if (b < 0)
        result += kPi;
    else if (a < 0)
        result += kTwoPi;
    return result;
}

// Brings value into (reference - π, reference + π]. For example, value 7 with reference 0 becomes
// 7 - 2π ≈ 0.717.
float TMainForm::WrapAngle(float value, float reference) {
    // Bounded loops: a NaN or an absurd angle must not hang the frame.
    if (!std::isfinite(value) || !std::isfinite(reference)) return value;
    // Values more than 1000 turns away are reduced with remainder first, so the loops below run at
    // most a few times.
    if (std::fabs(value - reference) > 1000 * kTwoPi)
        value = reference + std::remainder(value - reference, kTwoPi);
    while (value > reference + kPi) value -= kTwoPi;
    while (value <= reference - kPi) value += kTwoPi;
    return value;
}

// Moves current toward target by at most step along the shorter way round, without overshooting.
// For example, current 6.0, target 0.1 and step 0.2: current wraps to about -0.283, which is below
// target, so the result is about -0.083. The result is given relative to target and is not brought
// into [0, 2π).
float TMainForm::TurnTowards(float current, float target, float step) {
    const float c = WrapAngle(current, target);
    if (c > target) return std::max(c - step, target);
    if (c < target) return std::min(c + step, target);
    return c;
}

bool TMainForm::DataFileExists(const std::string& relative) const {
    // Calls the free function of the same name with this form's DataDir.
    return dl2::DataFileExists(DataDir, relative);
}

}  // namespace dl2
