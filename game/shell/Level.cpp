// Starting a game: loading picture, fixed textures and template meshes, a random level with its
// background, music, enemy textures and lights, and the ships at their spawn points.
#include <cmath>

#include "engine/Lights.h"
#include "engine/Textures.h"
#include "engine/V3DActors.h"
#include "engine/World.h"
#include "game/menu/Menu.h"
#include "game/network/Network.h"
#include "game/objects/Enemeys.h"
#include "game/objects/PlayerShip.h"
#include "game/objects/Powerups.h"
#include "game/objects/Weapons.h"
#include "game/shell/Main.h"
#include "game/sound/Sounds.h"
#include "platform/DataPath.h"
#include "platform/IniFile.h"

namespace dl2 {

namespace {
// The rotation used to turn player two to face the other way.
constexpr float kPi = 3.1415927f;
// This is appended to a template mesh file name and passed to LoadMesh as one string: default
// texture, scale 10000 on each axis, zero rotation, and position at the origin.
const char* const kMeshSuffix = ";\\Textures\\Default.jpg;Scale(10000,10000,10000);Rotation(0,0,0);Pos(0,0,0);";
// Named meshes start with this texture; LoadNamedMesh then replaces it through TextureName and
// ResolveTextures.
const char* const kNamedMeshSuffix = ";\\Textures\\Test.jpg;Scale(10000,10000,10000);Rotation(0,0,0);Pos(0,0,0);";
}  // namespace

// ship2 is passed by value because a two-ship game without a second human replaces it with a
// random ship.
void TMainForm::StartGame(uint8_t mode, int difficulty, const std::string& ship1, std::string ship2,
                          int twoPlayers) {
    // Enemies are removed from the end backwards, so removing one never shifts the index of an
    // enemy still to be removed.
    for (int i = static_cast<int>(Enemies.size()) - 1; i >= 0; --i) RemoveEnemy(i);
    // Shots and power-ups of an earlier game (their lights and meshes) go before the level does.
    Projectiles->Clear();
    Powerups->Clear();
    Engine->UnloadLevel();
    ResetCamera();

    Menu->ShowScreen(-1);
    SetBackground("\\Textures\\Loading.jpg");
    // One timer tick and any pending messages run while the loading picture is set, before the
    // slower loading below.
    GameTimerTimer(LastLag);
    if (ProcessMessages) ProcessMessages();

    Engine->UnloadLevel();
    Sounds->StopAll();
    Menu->HideMenu();
    LoadGameTextures();
    LoadGameMeshes();

    std::string level;
    // The map is picked at random from the menu's list. With no maps, or a missing file, the enemy
    // textures keep their earlier values and all light colours stay at zero.
    if (!Menu->Maps.empty()) level = Menu->Maps[Rng.Next(static_cast<int64_t>(Menu->Maps.size()))];
    int colours[4][3] = {};
    if (!level.empty() && DataFileExists(level)) {
        LoadLevelFile(DataDir + level);
        TIniFile ini(ResolveDataPath(DataDir, level));
        RockTexture = ini.ReadString("Enemy", "RockTexture", "\\Default.jpg");
        MineTexture = ini.ReadString("Enemy", "MineTexture", "\\Default.jpg");
        UfoTexture = ini.ReadString("Enemy", "UfoTexture", "\\Default.jpg");
        static const char* const kChannel[3] = {"_R", "_G", "_B"};
        // The keys are Light1_R to Light4_B; for example, Light2_G fills colours[1][1].
        for (int l = 0; l < 4; ++l)
            for (int c = 0; c < 3; ++c)
                colours[l][c] =
                    ini.ReadInteger("Lights", "Light" + std::to_string(l + 1) + kChannel[c], 0);
    }
    static const Vec3 kLightPos[4] = {
        {50, 0, 800}, {50, 0, -800}, {100, 800, 100}, {100, -800, -100}};
    auto& lights = *Engine->Actors->Lights;
    // Four lights are always added, even without a level, each at its fixed position. The colour
    // arguments are passed in the order red, 19000, green, blue.
    for (int l = 0; l < 4; ++l)
        lights.AddLight(1, colours[l][0], 19000, colours[l][1], colours[l][2], kLightPos[l],
                        Vec3(0, 0, 0), Surface());

    SessionType = mode;
    GameMode = mode;
    Difficulty = difficulty;

    TPlayerShip& p1 = *Players[0];
    TPlayerShip& p2 = *Players[1];
    p1.LoadFromFile(ship1);
    p1.Lives = 3;
    p1.Score = 0;
    p1.Deaths = 0;
    p1.Active = true;
    p1.IsBot = false;
    // Player two's score and deaths are reset even when player two is not playing.
    p2.Score = 0;
    p2.Deaths = 0;
    // In mode 2 the ships start at z=200 and z=-200, with player two turned by kPi to face player
    // one.
    p1.SpawnPosition = mode == 2 ? Vec3(0, 0, 200) : Vec3(0, 0, 0);
    p1.SpawnRotation = Vec3(0, 0, 0);
    p1.Spawn();

    // In mode 2 without a second human, player two gets a random ship from the menu's list.
    if (mode == 2 && twoPlayers == 0 && !Menu->Ships.empty())
        ship2 = Menu->Ships[Rng.Next(static_cast<int64_t>(Menu->Ships.size()))];
    if (twoPlayers == 1 || mode == 2) {
        p2.LoadFromFile(ship2);
        p2.Lives = 3;
        p2.Score = 0;
        p2.Active = true;
        p2.IsBot = false;
        p2.SpawnPosition = Vec3(0, 0, -200);
        p2.SpawnRotation = Vec3(0, kPi, 0);
        p2.Spawn();
    }

    // The mode rules are set after the ships have spawned, and GameRunning is set only once
    // everything is ready.
    SetModeRules(mode);
    SetModeStartValues(mode, twoPlayers);
    GameRunning = true;
}

// The 3D map is used only when Background3D is set and its file exists; otherwise the level falls
// back to its 2D picture.
void TMainForm::LoadLevelFile(const std::string& path) {
    TIniFile ini(ResolveFullPath(DataDir, path));
    const std::string m3 = ini.ReadString("Map", "Map3D", "");
    const std::string m2 = ini.ReadString("Map", "Map2D", "");
    SetBackground("");
    if (Background3D && !m3.empty()) {
        if (DataFileExists(m3))
            Engine->LoadLevel(DataDir + m3);
        else
            SetBackground(m2);
    } else {
        SetBackground(m2);
    }
    PlayMusic(ini.ReadString("Map", "Music", ""));
}

// If the file is missing, the texture is set to -1 and the name is cleared, so BuildBackground
// then does nothing.
void TMainForm::SetBackground(const std::string& file) {
    if (DataFileExists(file)) {
        BackgroundFile = file;
        BackgroundTexture = Engine->Textures->LoadTexture(DataDir, file);
        BuildBackground();
        log_.AddLine("SETTING BACKGROUND TO: " + file);
    } else {
        BackgroundTexture = -1;
        BackgroundFile.clear();
        log_.AddLine("UNABLE TO FIND BACKGROUND : " + file);
    }
}

// A background is built only for a loaded 2D picture. It is a single quad at x=-4000, behind the
// ships' y/z plane, 9000 units on each side, drawn full-bright. Corners 1 to 4 are mapped to UV
// (1,0), (0,0), (1,1) and (0,1).
void TMainForm::BuildBackground() {
    if (BackgroundTexture == -1 || Background3D) return;
    auto& world = *Engine->World;
    const int index = world.AddObject();
    world.Objects[index].Name = "BackGroundImage";
    static const Vec3 kCorners[5] = {{-4000, 0, 0},
                                     {-4000, 4500, 4500},
                                     {-4000, -4500, 4500},
                                     {-4000, 4500, -4500},
                                     {-4000, -4500, -4500}};
    for (const auto& c : kCorners) {
        const int v = world.AddVertex(index);
        world.Objects[index].Vertices[v] = c;
    }
    const int p = world.AddPolygon(index);
    auto& poly = world.Objects[index].Polygons[p];
    poly.TextureId = BackgroundTexture;
    poly.TextureName = BackgroundFile;
    poly.Cull = 1;
    poly.FullBright = true;
    TVorak3D_World::AddVertexRef(poly, 2, 0, 0);
    TVorak3D_World::AddVertexRef(poly, 4, 1, 0);
    TVorak3D_World::AddVertexRef(poly, 1, 0, 1);
    TVorak3D_World::AddVertexRef(poly, 3, 1, 1);
}

// Most images are loaded now and hold texture ids. The power-up, rocket and nuke entries keep only
// their file paths.
void TMainForm::LoadGameTextures() {
    auto& t = *Engine->Textures;
    auto load = [&](const char* name) { return t.LoadTexture(DataDir, name); };
    Images.LightMap = load("\\Textures\\Particle\\Lightmap.jpg");
    Images.Flare = load("\\Textures\\Particle\\Flare.dib");
    Images.Explosion = load("\\Textures\\Particle\\Explosion.dib");
    Images.EyeBlue = load("\\Textures\\Particle\\eye_blue.jpg");
    Images.Fire = load("\\Textures\\Particle\\Fire.dib");
    Images.Logo = load("\\Textures\\Logo.jpg");
    Images.Shield = load("\\Textures\\Particle\\Shield.jpg");
    Images.ShieldRed = load("\\Textures\\Particle\\Shield_Red.jpg");
    Images.Lightning = load("\\Textures\\Particle\\Lightning.jpg");
    Images.HudHealth = load("\\Textures\\HUD\\Health.jpg");
    Images.HudShip = load("\\Textures\\HUD\\Ship.jpg");
    Images.HudShield = load("\\Textures\\HUD\\Shield.jpg");
    Images.PowerupWeapon = "\\Textures\\Powerups\\Weapon.jpg";
    Images.PowerupShield = "\\Textures\\Powerups\\Shield.jpg";
    Images.PowerupHealth = "\\Textures\\Powerups\\Health.jpg";
    Images.PowerupLife = "\\Textures\\Powerups\\Life.jpg";
    Images.PowerupBerzerk = "\\Textures\\Powerups\\Berzerk.jpg";
    Images.Laser = load("\\Textures\\Weapons\\Laser.jpg");
    Images.UfoLaser = load("\\Textures\\Weapons\\UfoLaser.jpg");
    Images.Plasma = load("\\Textures\\Weapons\\Plasma.jpg");
    Images.IonBeam = load("\\Textures\\Weapons\\IonBeam.jpg");
    Images.Rocket = "\\Textures\\Weapons\\Rocket.jpg";
    Images.Nuke = "\\Textures\\Weapons\\Nuke.jpg";
}

// An index is -1 when its mesh file is missing or fails to load.
void TMainForm::LoadGameMeshes() {
    Meshes.RockLarge.Index = LoadTemplateMesh("\\Objects\\Rock_Large.mesh");
    Meshes.RockMed.Index = LoadTemplateMesh("\\Objects\\Rock_Med.mesh");
    Meshes.RockSmall.Index = LoadTemplateMesh("\\Objects\\Rock_Small.mesh");
    Meshes.Mine.Index = LoadTemplateMesh("\\Objects\\Mine.mesh");
    Meshes.Ufo.Index = LoadTemplateMesh("\\Objects\\Ufo.mesh");
    Meshes.PowerupWeapon.Index = LoadTemplateMesh("\\Objects\\Powerup_Weapon.mesh");
    Meshes.Rocket.Index = LoadTemplateMesh("\\Objects\\Rocket.mesh");
    Meshes.Nuke.Index = LoadTemplateMesh("\\Objects\\Nuke.mesh");
}

// The template is placed far off at (0,100000,100000), out of view. The function returns -1 if the
// file is missing or LoadMesh fails.
int TMainForm::LoadTemplateMesh(const std::string& file) {
    if (!DataFileExists(file)) {
        log_.AddLine("Unable to find MESH: " + file);
        return -1;
    }
    auto& world = *Engine->World;
    const int index = world.LoadMesh(file + kMeshSuffix);
    if (index < 0) return -1;
    world.Objects[index].Position = Vec3(0, 100000, 100000);  // far out of view
    world.PlaceObject(index);
    log_.AddDetail("Mesh loaded: " + file);
    return index;
}

// On failure, name is left unchanged. On success the object gets a unique name built from prefix,
// and its texture is resolved before it is placed.
void TMainForm::LoadNamedMesh(const std::string& file, const std::string& texture,
                              const std::string& prefix, std::string& name) {
    if (!DataFileExists(file)) {
        log_.AddLine("Unable to find MESH: " + file);
        return;
    }
    auto& world = *Engine->World;
    const int index = world.LoadMesh(file + kNamedMeshSuffix);
    if (index < 0) return;
    world.Objects[index].Position = Vec3(0, 100000, 100000);
    const std::string unique = UniqueName(prefix);
    world.Objects[index].Name = unique;
    world.Objects[index].TextureName = texture;
    name = unique;
    Engine->ResolveTextures();
    world.PlaceObject(index);
    log_.AddDetail("Mesh loaded: " + file);
}

// The file is logged either way. It is played only when a Sounds object exists.
void TMainForm::PlayMusic(const std::string& file) {
    if (DataFileExists(file)) {
        log_.AddLine("Now playing: " + file);
        if (Sounds) Sounds->PlaySong(DataDir + file);
    } else {
        log_.AddLine("Unable to play misuc: " + file);
    }
}

}  // namespace dl2
