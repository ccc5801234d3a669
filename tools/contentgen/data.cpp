// Level, ship, settings and high-score files; fonts.
#include <sstream>

#include "contentgen.h"

namespace cg {

// Each level's asset paths come from its id, so the id has to match the folder and file names on
// disk. For example, "CryoDrift" gives "\Textures\Levels\CryoDrift\Rock.jpg",
// "\Maps\CryoDrift.map" and "\Music\CryoDrift.mp3".
std::vector<LevelInfo> levelTable() {
  auto level = [](const std::string& id, const std::string& title, std::initializer_list<int> l) {
    LevelInfo L;
    L.id = id;
    L.title = title;
    std::string t = "\\Textures\\Levels\\" + id + "\\";
    L.rockTex = t + "Rock.jpg";
    L.mineTex = t + "Mine.jpg";
    L.ufoTex = t + "Ufo.jpg";
    L.background = t + "Background.jpg";
    L.map3d = "\\Maps\\" + id + ".map";
    L.music = "\\Music\\" + id + ".mp3";
    // The flat list is read in order, three values per light, light by light. It must hold one
    // value for every channel of L.lights: twelve here, for the four lights levelFile writes.
    auto it = l.begin();
    for (auto& light : L.lights)
      for (int& c : light) c = *it++;
    return L;
  };
  // Lights 1 and 2 sit left and right of the playfield, 3 and 4 below and above it.
  return {
      level("KesslerBelt", "Kessler Belt", {255, 214, 170, 120, 150, 230, 200, 160, 120, 90, 110, 180}),
      level("CryoDrift", "Cryo Drift", {170, 220, 255, 120, 255, 240, 200, 230, 255, 80, 120, 200}),
      level("EmberReach", "Ember Reach", {255, 150, 70, 255, 90, 40, 255, 200, 120, 140, 60, 50}),
      level("VoidStation", "Void Station", {190, 140, 255, 90, 210, 255, 230, 200, 255, 120, 60, 170}),
  };
}

// A ship's name picks both its mesh and its skin, so the name must match those file names. The
// fire and flare names pick particle textures, and file is where makeDataFiles writes the ship's
// data.
std::vector<ShipInfo> shipTable() {
  auto ship = [](const std::string& file, const std::string& name, const std::string& fire, const std::string& flare) {
    ShipInfo s;
    s.file = "\\Data\\Ships\\" + file;
    s.name = name;
    s.mesh = "\\Objects\\Ships\\" + name + ".mesh";
    s.skin = "\\Textures\\Ships\\" + name + ".jpg";
    s.engineTex = "\\Textures\\Particle\\" + fire;
    s.flareTex = "\\Textures\\Particle\\" + flare;
    return s;
  };
  return {
      ship("Ship1.txt", "Arrow", "Fire.dib", "Flare.dib"),
      ship("Ship2.txt", "Hornet", "Fire_Blue.dib", "Flare_Blue.dib"),
      ship("Ship3.txt", "Warhammer", "Fire.dib", "Flare_Blue.dib"),
      ship("Ship4.txt", "Wraith", "Fire_Green.dib", "Flare_Green.dib"),
      ship("Ship5.txt", "Manta", "Fire_Violet.dib", "Flare_Violet.dib"),
  };
}

namespace {

// One row of handling numbers and display strings per ship. shipFile writes the row out field by
// field next to that ship's paths.
struct ShipStats {
  int weaponPower, dualWeapon, dualShot, weaponX, weaponY, rotation, accel, flame, dualEngine, engineX, engineY, hull,
      shield;
  const char *strAccel, *strTurn, *strWeap, *strStrength;
};

// The flame particle is centred flame + 80 + EnginePos.X behind the ship's centre,
// so EnginePos.X is chosen to put it just behind each hull's tail. The flame size also sets the
// streak speed (size / 10 units per ms), so small sizes keep the trail close to the ship.
const ShipStats kStats[] = {
    {250, 0, 0, -36, 0, 600, 400, 18, 0, -43, 0, 100, 100, "Average", "Average", "Single laser", "Average"},
    {180, 1, 0, -22, 14, 850, 460, 15, 0, -43, 0, 70, 90, "Good", "Excellent", "Twin, alternating", "Weak"},
    {400, 1, 1, -16, 22, 420, 300, 22, 1, -50, 14, 170, 140, "Poor", "Poor", "Twin, together", "Excellent"},
    {220, 0, 0, -40, 0, 650, 650, 25, 1, -53, 9, 80, 80, "Excellent", "Good", "Single laser", "Weak"},
    {300, 1, 1, -6, 27, 550, 380, 18, 0, -45, 0, 120, 120, "Average", "Average", "Twin, wide", "Good"},
};

// Builds a single [Ship] section that merges the paths from ShipInfo with the numbers and strings
// from ShipStats. Each key is written exactly as spelled here, so renaming one changes what a
// reader of the file has to look up.
std::string shipFile(const ShipInfo& s, const ShipStats& k) {
  std::ostringstream o;
  o << "[Ship]\n"
    << "Name=" << s.name << "\n"
    << "File=" << s.mesh << "\n"
    << "Skin=" << s.skin << "\n"
    << "WeaponPower=" << k.weaponPower << "\n"
    << "HasDualWeapon=" << k.dualWeapon << "\n"
    << "DualShot=" << k.dualShot << "\n"
    << "WeaponPos.X=" << k.weaponX << "\n"
    << "WeaponPos.Y=" << k.weaponY << "\n"
    << "RotationRate=" << k.rotation << "\n"
    << "AccelerationSpeed=" << k.accel << "\n"
    << "AfterburnerFlameSize=" << k.flame << "\n"
    << "HasDualEngine=" << k.dualEngine << "\n"
    << "EnginePos.X=" << k.engineX << "\n"
    << "EnginePos.Y=" << k.engineY << "\n"
    << "EngineTexture=" << s.engineTex << "\n"
    << "EngineFlareTexture=" << s.flareTex << "\n"
    << "StrAccel=" << k.strAccel << "\n"
    << "StrTurn=" << k.strTurn << "\n"
    << "StrWeap=" << k.strWeap << "\n"
    << "StrStrengt=" << k.strStrength << "\n"
    << "HullStrength=" << k.hull << "\n"
    << "SchieldStrength=" << k.shield << "\n";
  return o.str();
}

// The leading ';' line carries the title as an INI comment. It is followed by the [Map], [Enemy]
// and [Lights] sections.
std::string levelFile(const LevelInfo& L) {
  std::ostringstream o;
  o << "; " << L.title << "\n"
    << "[Map]\n"
    << "Map3D=" << L.map3d << "\n"
    << "Map2D=" << L.background << "\n"
    << "Music=" << L.music << "\n"
    << "\n[Enemy]\n"
    << "RockTexture=" << L.rockTex << "\n"
    << "MineTexture=" << L.mineTex << "\n"
    << "UfoTexture=" << L.ufoTex << "\n"
    << "\n[Lights]\n";
  const char* ch[3] = {"_R", "_G", "_B"};
  // Keys are one-based, so L.lights[2][1] is written as "Light3_G".
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c) o << "Light" << (i + 1) << ch[c] << "=" << L.lights[i][c] << "\n";
  return o.str();
}

// These are fixed defaults. HighScoreFile names the same \Highscore path that makeDataFiles and
// writeDefaults fill, and PlayerShip names Ship1.txt, the first entry of shipTable.
std::string settingsFile() {
  return "[Game]\n"
         "ShowDevice=0\n"
         "ShowFPS=0\n"
         "HighScoreFile=\\Highscore\n"
         "IntroMovie=\\Movies\\Intro.avi\n"
         "\n[Options]\n"
         "Master=5\n"
         "Sound=5\n"
         "Music=5\n"
         "Detail=0\n"
         "3DBackground=1\n"
         "Fullscreen=0\n"
         "\n[Audio]\n"
         "SoundTrack=\\Music\\Soundtrack.mp3\n"
         "\n[Player0]\n"
         "UP=38\nLEFT=37\nRIGHT=39\nSHOOT=90\n"
         "\n[Player1]\n"
         "UP=87\nLEFT=65\nRIGHT=68\nSHOOT=17\n"
         "\n[Network]\n"
         "PlayerName=Player\n"
         "PlayerShip=\\Data\\Ships\\Ship1.txt\n"
         "ServerName=Driftlance 2\n";
}

// Writes eight tables, Arcade_0..3 then Survival_0..3, with ten entries each. The Rng is built
// from a fixed name through hashName, so it starts from the same state on every run.
std::string highscoreFile() {
  static const char* names[] = {"Vega",     "Nova",     "Orbit",   "Kestrel", "Quasar",  "Jinx",    "Halley",
                                "Rook",     "Comet",    "Ursa",    "Blitz",   "Zenith",  "Ion",     "Pulsar",
                                "Talon",    "Echo",     "Nebula",  "Drift",   "Aurora",  "Flint",   "Corvus",
                                "Lyra",     "Maverick", "Sable",   "Titan",   "Wisp",    "Rigel",   "Onyx",
                                "Spark",    "Vortex",   "Cinder",  "Astra",   "Boreal",  "Glitch",  "Hex",
                                "Quillon",  "Raptor",   "Solace",  "Tycho",   "Umbra"};
  Rng rng("highscores");
  std::ostringstream o;
  for (int table = 0; table < 8; ++table) {
    // Tables 4 to 7 are the survival ones, and d is the difficulty 0 to 3 for both kinds.
    bool survival = table >= 4;
    int d = table % 4;
    o << "[" << (survival ? "Survival_" : "Arcade_") << d << "]\n";
    // Harder tables have better pilots in them: arcade points rise, survival times fall.
    double top = survival ? 15 * 60000.0 / (1 + 0.45 * d) : 42000.0 * (1 + 0.6 * d);
    // The top score depends on the kind of table. For arcade with d=2, top = 42000 × 2.2 = 92400.
    // For survival with d=2, top = 900000 / 1.9 ≈ 473684.
    double score = top;
    for (int i = 0; i < 10; ++i) {
      // Arcade scores are rounded down to a multiple of 25, so 92410 becomes 92400. Survival
      // values are only truncated.
      long v = survival ? long(score) : long(score / 25) * 25;
      // The argument 40 is the size of names. Picks are independent, so a name can appear more
      // than once in a table.
      o << "Name" << i << "=" << names[rng.below(40)] << "\n";
      o << "Score" << i << "=" << v << "\n";
      // Each later entry is the previous one times a factor from rng.range(0.72, 0.88). Any factor
      // in that range is below one, so every table descends.
      score *= rng.range(0.72, 0.88);
    }
    o << "\n";
  }
  return o.str();
}

}  // namespace

// Ship i gets kStats[i % 5], so a sixth ship would reuse the first row. Ship and level files are
// rewritten on every call, while writeOnce leaves an existing Settings.ini and Highscore
// untouched.
void makeDataFiles(Output& out, const std::vector<LevelInfo>& levels, const std::vector<ShipInfo>& ships) {
  for (size_t i = 0; i < ships.size(); ++i) out.write(ships[i].file, shipFile(ships[i], kStats[i % 5]));
  for (const LevelInfo& L : levels) out.write("\\Data\\Maps\\" + L.id + ".ini", levelFile(L));
  out.writeOnce("\\Settings.ini", settingsFile());
  out.writeOnce("\\Highscore", highscoreFile());
}

// Unlike makeDataFiles, this uses write, so any existing settings and scores are replaced.
void writeDefaults(Output& out) {
  out.write("\\Settings.ini", settingsFile());
  out.write("\\Highscore", highscoreFile());
}

// Copies each source into the game's font folder, and copyFile throws Failure on the first source
// it cannot open. The display font is stored under the name RADIO.TTF, and the last licence source
// is a fixed path rather than a member of fonts().
void copyFonts(Output& out) {
  const FontFiles& f = fonts();
  out.copyFile("\\Data\\Font\\RADIO.TTF", f.display);
  out.copyFile("\\Data\\Font\\RADIO-LICENSE.txt", f.displayLicence);
  out.copyFile("\\Data\\Font\\LiberationSans-Regular.ttf", f.sans);
  out.copyFile("\\Data\\Font\\LiberationSans-Bold.ttf", f.sansBold);
  out.copyFile("\\Data\\Font\\LiberationMono-Regular.ttf", f.mono);
  out.copyFile("\\Data\\Font\\LiberationMono-Bold.ttf", f.monoBold);
  out.copyFile("\\Data\\Font\\Liberation-LICENSE.txt", "/usr/share/doc/fonts-liberation/copyright");
}

}  // namespace cg
