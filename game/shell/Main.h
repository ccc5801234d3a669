#pragma once
// The main form: owner of every game object and the shared game state; start-up, the frame loop,
// level loading, play controls and settings.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "game/shell/Log.h"
#include "platform/Platform.h"
#include "platform/Random.h"
#include "platform/net/SessionTransport.h"

namespace dl2 {

class QM_Sounds;
class TNetworkPlayers;
class TKeyInput;
class TGFX;
class TProjectiles;
class TGameMenu;
class TPowerups;
class TJoystick;
class TPlayerShip;
class TEnemy;

// Texture ids of the game's fixed textures, then the names of those loaded on demand.
struct TDriftlance_Images {
    int LightMap = -1, Flare = -1, Explosion = -1, EyeBlue = -1, Fire = -1, Laser = -1,
        UfoLaser = -1, Logo = -1, Shield = -1, ShieldRed = -1, Lightning = -1, HudHealth = -1,
        HudShip = -1, HudShield = -1, Plasma = -1, IonBeam = -1;
    std::string PowerupWeapon, PowerupShield, PowerupHealth, PowerupLife, PowerupBerzerk, Rocket,
        Nuke;
};

struct TDriftlanceObject {
    int Index = -1;
    std::string Text;
};

// Template meshes, in slot order.
struct TDriftlance_Objects {
    TDriftlanceObject RockLarge, RockMed, RockSmall, PowerupWeapon, Mine, Ufo, Unused, Rocket, Nuke;
};

struct TDriftlanceChatLine {
    float Time = 0;
    std::string Text;
};

// Bindings: a virtual-key code 1..255, a joystick code 900..909 / 1000..1003, or 0.
struct TPlayerControls {
    int32_t UP = 0, LEFT = 0, RIGHT = 0, SHOOT = 0;
    bool UpHeld = false, LeftHeld = false, RightHeld = false, ShootHeld = false;
};

struct TRules {
    bool PowerupsAllowed = false, HealthPowerupsAllowed = false, ShieldPowerupsAllowed = false,
         WeaponPowerupsAllowed = false, LifePowerupsAllowed = false, PlayersHurtPlayers = false;
};

// What the command line asked of this run beyond the game's own "-dev".
struct GameOptions {
    std::string DataDir;       // empty: the executable's folder
    uint64_t Seed = 0;
    bool HasSeed = false;
};

class TMainForm {
public:
    TMainForm(IPlatform& platform, TLogForm& log, GameOptions options = {});
    ~TMainForm();
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    // --- start-up and frame loop
    void FormShow(const std::vector<std::string>& args, const std::string& exeDir);
    void TimerTimer();
    bool InitGame();
    void GameTimerTimer(int LagCount);
    void NetworkTimerTimer();
    void FormClose();
    void FormResize();
    void InstallFont();

    // --- game state helpers
    int FindObject(const std::string& name) const;
    int DuplicateObject(int source);
    void CloneObject(int source, const std::string& texture, const std::string& prefix,
                     std::string& name);
    void PositionObject(const std::string& name, const Vec3& position, const Vec3& rotation,
                        const Vec3& scale);
    void ResetCamera();
    int SpawnEnemy(const std::string& texture, int mesh, int kind);
    void RemoveEnemy(int index);
    std::string UniqueName(const std::string& prefix);
    static float CosScaled(float angle, float length);
    static float SinScaled(float angle, float length);
    static float Distance2D(float a1, float b1, float a2, float b2);
    static float HeadingBetween(float a1, float b1, float a2, float b2);
    static float WrapAngle(float value, float reference);
    static float TurnTowards(float current, float target, float step);

    // --- level loading
    void StartGame(uint8_t mode, int difficulty, const std::string& ship1, std::string ship2,
                   int twoPlayers);
    void LoadLevelFile(const std::string& path);
    void SetBackground(const std::string& file);
    void BuildBackground();
    void LoadGameTextures();
    void LoadGameMeshes();
    int LoadTemplateMesh(const std::string& file);
    void LoadNamedMesh(const std::string& file, const std::string& texture,
                       const std::string& prefix, std::string& name);
    void PlayMusic(const std::string& file);
    bool DataFileExists(const std::string& relative) const;

    // --- game rules
    void UpdateGame(float dt);
    void UpdateSession();
    void SetModeRules(uint8_t mode);
    void SetModeStartValues(uint8_t mode, int twoPlayers);
    bool GameIsOver() const;
    bool DropDue();
    void DropRandomPowerups();
    void GameOver();
    void EndGame();
    void CheckProjectileHits();

    // --- play controls
    void FormKeyDown(uint32_t Key, uint32_t Shift);
    void FormKeyUp(uint32_t Key, uint32_t Shift);
    void FormKeyPress(uint8_t& Key);
    void PollBindings();
    bool JoystickBindingDown(int32_t code) const;
    void SetDefaultKeys();
    void ApplyControls(int player, float dt);
    // Modal wait for a new binding; returns current when cancelled or the window closes.
    int32_t CaptureKey(int32_t current);

    // --- message lines
    void AddChatLine(const std::string& text);
    void AgeChatLines(int ms);
    void DrawChatLines();

    // --- settings
    void LoadSettings(const std::string& path);
    void SaveSettings(const std::string& path);
    void ToggleFullscreen();
    void ApplyVolumes();
    // Plays a movie modally over the surface; a file that cannot be played is logged and skipped.
    void PlayMovie(const std::string& path);
    void StopMovie();

    // --- network session (game/network/NetSession.cpp)
    bool SessionOpen() const;
    bool OpenSession(bool create, const std::string& sessionName, const std::string& playerName);
    void CloseSession();
    void SendToAll(int32_t kind, const std::string& text);
    void SendToId(uint32_t id, int32_t kind, const std::string& text);
    void SendToPlayer(const SessionPlayer& player, int32_t kind, const std::string& text);
    void SendToAllAndSelf(int32_t kind, const std::string& text);
    // Hands the transport's queued events to their handlers, a bounded number a frame.
    void PollSession();
    void DXPlayMessage(const SessionPlayer& from, const uint8_t* data, size_t size);
    void DXPlayOpen();
    void DXPlayClose();
    void DXPlayAddPlayer(const SessionPlayer& player);
    void DXPlayDeletePlayer(const SessionPlayer& player);
    void DXPlaySessionLost();
    // A log line about a peer's bad data; a few a second at most.
    void NetworkError(const std::string& line);
    // The session menu's join and "Start server", also used by the command line.
    void NetJoinSession(const std::string& sessionName);
    bool NetStartServer(std::string serverName);
    std::string NetSessionName(const std::string& serverName, int sessionType) const;

    // --- platform access
    IPlatform& Platform() { return platform_; }
    ISurface& Surface() { return platform_.Surface(); }
    TLogForm& LogForm() { return log_; }

    // Pending window messages are processed by whoever runs the loop.
    std::function<void()> ProcessMessages;
    // Run once per frame of a modal capture, after the messages (the harness's clock and script).
    std::function<void()> CaptureIdle;
    // The same for loops that hold control for longer (the intro movie); unset: ProcessMessages.
    std::function<void()> ProcessModalMessages;

    // Fields of the game state, in their original order.
    uint8_t GameMode = 0;
    std::unique_ptr<TVorak3D_ENGINE> Engine;
    TDriftlance_Images Images;
    TDriftlance_Objects Meshes;
    std::array<std::unique_ptr<TPlayerShip>, 2> Players;
    std::array<TPlayerControls, 2> Controls;
    std::vector<std::unique_ptr<TEnemy>> Enemies;
    std::unique_ptr<TGFX> GFX;
    std::unique_ptr<TProjectiles> Projectiles;
    std::unique_ptr<TGameMenu> Menu;
    std::unique_ptr<QM_Sounds> Sounds;
    std::unique_ptr<TKeyInput> KeyInput;
    std::unique_ptr<TNetworkPlayers> NetPlayers;
    std::unique_ptr<TPowerups> Powerups;
    TRules Rules;
    std::unique_ptr<TJoystick> Joystick;
    int SoundVolume = 0, MusicVolume = 0, MasterVolume = 0;
    int Detail = 0;
    bool Background3D = false;
    std::string BackgroundFile;
    int BackgroundTexture = -1;
    int SessionType = 0;
    int Difficulty = 0;
    int WaveNumber = 0;
    float WaveTimer = 0;
    int WavePhase = 0;
    std::string RockTexture, MineTexture, UfoTexture;
    float PlayTime = 0;
    float TimeScale = 1.0f;
    float FrameTime = 0;
    std::string DataDir;
    std::string SoundTrack;
    bool CaptureActive = false;
    uint8_t CapturedKey = 0;
    int LastLag = 0;
    bool IsServer = false;
    int DisconnectCountdown = 0;
    int SessionClock = -1;
    int MaxNetPlayers = 4;
    std::string NetShipFile;
    std::string HighScoreFile;
    bool GameRunning = false;
    bool DevMode = false;
    bool CloseRequested = false;
    std::array<TDriftlanceChatLine, 6> ChatLines;
    // The session transport; InitGame makes an ENet one unless one was given before.
    std::unique_ptr<ISessionTransport> DXPlay;
    uint16_t NetPort = 0;  // "Network" / "Port" of the settings; 0: the transport's default

    // Timers of the form.
    bool TimerEnabled = true;
    bool GameTimerEnabled = false;

    // The random source of this game state.
    Random Rng;

    // Movie named by the settings, played at start-up.
    std::string IntroMovie;
    // The movie playing now; null when none.
    std::unique_ptr<IMoviePlayer> Movie;

private:
    bool settingsLoaded_ = false;
    std::string sessionName_;
    int netErrorSecond_ = -2, netErrorLines_ = 0;
    IPlatform& platform_;
    TLogForm& log_;
    GameOptions options_;
};

}  // namespace dl2
