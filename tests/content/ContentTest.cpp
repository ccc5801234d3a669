// The generated data folder: every file the game asks for, in forms its readers accept.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/Textures.h"
#include "engine/World.h"
#include "platform/Log.h"
#include "platform/Random.h"

namespace fs = std::filesystem;

namespace {

// Root of the generated data folder, fixed at build time by DL2_BIN_DIR; every game name in these
// tests resolves against it.
const fs::path kData = DL2_BIN_DIR;

// Turns a game name into a path under kData: backslashes become slashes, and the first character,
// the leading separator, is dropped. For example, "\\Textures\\Logo.jpg" gives
// kData/Textures/Logo.jpg. A name without that separator would lose its first letter instead.
fs::path onDisk(std::string gamePath) {
  std::replace(gamePath.begin(), gamePath.end(), '\\', '/');
  return kData / gamePath.substr(1);
}

// Reads the whole file as raw bytes. Binary mode keeps CR bytes, which matters for the header
// offsets read below. A file that cannot be opened yields an empty string.
std::string readFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

using Ini = std::map<std::string, std::map<std::string, std::string>>;
// A minimal INI reader. A line wholly wrapped in brackets starts a section. Any other line
// containing '=' is split at its first '=', with no trimming. Keys that appear before any header
// go to the "" section. If a key repeats within a section, the first value wins because of the
// count check.
Ini readIni(const fs::path& p) {
  Ini ini;
  std::istringstream in(readFile(p));
  std::string line, section;
  while (std::getline(in, line)) {
    // Drops a trailing CR so that CRLF files parse the same as LF files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The size check stops a one-character "[" line from counting as a header; "[]" names the
    // empty section.
    if (line.size() > 1 && line.front() == '[' && line.back() == ']') {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    auto eq = line.find('=');
    // ini[section] creates the section on first use, so a section with no key lines is still
    // absent from the map.
    if (eq != std::string::npos && !ini[section].count(line.substr(0, eq)))
      ini[section][line.substr(0, eq)] = line.substr(eq + 1);
  }
  return ini;
}

// Lists regular files at any depth below dir, keeping only those whose extension matches ext
// (given with its dot, such as ".wav") when ext is not empty. The list is sorted so that runs and
// the two generator outputs compare in a fixed order. A missing folder gives an empty list, and
// callers' size assertions then catch it.
std::vector<fs::path> filesUnder(const fs::path& dir, const std::string& ext = "") {
  std::vector<fs::path> out;
  if (!fs::exists(dir)) return out;
  for (auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && (ext.empty() || e.path().extension() == ext)) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

// The inverse of onDisk. The path is made relative to kData, prefixed with a backslash, and has
// its slashes turned into backslashes. For example, kData/Objects/Mine.mesh gives
// "\\Objects\\Mine.mesh".
std::string gameName(const fs::path& p) {
  std::string s = "\\" + fs::relative(p, kData).string();
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

// The keys every ship file's [Ship] section must carry; they are matched exactly as written here.
const char* const kShipKeys[] = {"Name", "File", "Skin", "WeaponPower", "HasDualWeapon", "DualShot", "WeaponPos.X",
                                 "WeaponPos.Y", "RotationRate", "AccelerationSpeed", "AfterburnerFlameSize",
                                 "HasDualEngine", "EnginePos.X", "EnginePos.Y", "EngineTexture", "EngineFlareTexture",
                                 "StrAccel", "StrTurn", "StrWeap", "StrStrengt", "HullStrength", "SchieldStrength"};

}  // namespace

TEST(Content, EveryFileTheGameNamesExists) {
  const char* const named[] = {
      "\\Settings.ini", "\\Highscore", "\\Data\\Font\\RADIO.TTF", "\\Data\\Ships\\Ship1.txt", "\\Music\\Soundtrack.mp3",
      "\\Default.jpg", "\\Textures\\Default.jpg", "\\Textures\\Test.jpg", "\\Textures\\Loading.jpg",
      "\\Textures\\Logo.jpg", "\\Textures\\Particle\\Lightmap.jpg", "\\Textures\\Particle\\Flare.dib",
      "\\Textures\\Particle\\Explosion.dib", "\\Textures\\Particle\\eye_blue.jpg", "\\Textures\\Particle\\Fire.dib",
      "\\Textures\\Particle\\Shield.jpg", "\\Textures\\Particle\\Shield_Red.jpg", "\\Textures\\Particle\\Lightning.jpg",
      "\\Textures\\HUD\\Health.jpg", "\\Textures\\HUD\\Ship.jpg", "\\Textures\\HUD\\Shield.jpg",
      "\\Textures\\Weapons\\Laser.jpg", "\\Textures\\Weapons\\UfoLaser.jpg", "\\Textures\\Weapons\\Plasma.jpg",
      "\\Textures\\Weapons\\IonBeam.jpg", "\\Textures\\Weapons\\Rocket.jpg", "\\Textures\\Weapons\\Nuke.jpg",
      "\\Textures\\Powerups\\Weapon.jpg", "\\Textures\\Powerups\\Shield.jpg", "\\Textures\\Powerups\\Health.jpg",
      "\\Textures\\Powerups\\Life.jpg", "\\Textures\\Powerups\\Berzerk.jpg", "\\Objects\\Rock_Large.mesh",
      "\\Objects\\Rock_Med.mesh", "\\Objects\\Rock_Small.mesh", "\\Objects\\Mine.mesh", "\\Objects\\Ufo.mesh",
      "\\Objects\\Powerup_Weapon.mesh", "\\Objects\\Rocket.mesh", "\\Objects\\Nuke.mesh",
      "\\Sounds\\Weapons\\Shoot.wav", "\\Sounds\\Weapons\\Minigun.wav", "\\Sounds\\Weapons\\Plasma.wav",
      "\\Sounds\\Weapons\\Rocket.wav", "\\Sounds\\Weapons\\IonBeam.wav", "\\Sounds\\Weapons\\PlasmaHit.wav",
      "\\Sounds\\Weapons\\RocketExplosion.wav", "\\Sounds\\Weapons\\NukeExplosion.wav", "\\Sounds\\Explosion.wav",
      "\\Sounds\\MineExplosion.wav", "\\Sounds\\UfoExplosion.wav", "\\Sounds\\Hit.wav", "\\Sounds\\Powerups\\Health.wav",
      "\\Sounds\\Powerups\\Shield.wav", "\\Sounds\\Powerups\\Life.wav", "\\Sounds\\Powerups\\Berzerk.wav",
      "\\Sounds\\Powerups\\Weapon.wav", "\\Sounds\\Menu\\Move.wav", "\\Sounds\\Menu\\Select.wav",
      "\\Data\\Font\\LiberationSans-Regular.ttf", "\\Data\\Font\\LiberationSans-Bold.ttf",
      "\\Data\\Font\\LiberationMono-Regular.ttf", "\\Data\\Font\\LiberationMono-Bold.ttf"};
  // Streaming the name means a failure message says which file is missing.
  for (const char* p : named) EXPECT_TRUE(fs::is_regular_file(onDisk(p))) << p;
}

// Needs at least five ship files. Across all ships, the three weapon layouts, two distinct engine
// settings and at least three flame textures must each appear, so the ships really differ.
TEST(Content, ShipFilesUseEveryKeyAndDiffer) {
  auto ships = filesUnder(kData / "Data" / "Ships");
  ASSERT_GE(ships.size(), 5u);
  std::set<std::string> mounts, engines, flames;
  for (const fs::path& f : ships) {
    Ini ini = readIni(f);
    // A file without a [Ship] section stops this test here, before s[k] lookups would quietly add
    // empty keys.
    ASSERT_TRUE(ini.count("Ship")) << f;
    auto& s = ini["Ship"];
    for (const char* k : kShipKeys) EXPECT_TRUE(s.count(k)) << f << " lacks " << k;
    for (const char* k : {"File", "Skin", "EngineTexture", "EngineFlareTexture"})
      EXPECT_TRUE(fs::is_regular_file(onDisk(s[k]))) << f << " names missing " << s[k];
    for (const char* k : {"WeaponPower", "RotationRate", "AccelerationSpeed", "HullStrength", "SchieldStrength"})
      EXPECT_GT(std::stoi(s[k]), 0) << f << " " << k;
    // Classifies the weapon layout as text. HasDualWeapon "0" means single; otherwise DualShot "0"
    // means alternating, and any other value means together.
    mounts.insert(s["HasDualWeapon"] == "0" ? "single" : s["DualShot"] == "0" ? "alternating" : "together");
    engines.insert(s["HasDualEngine"]);
    flames.insert(s["EngineTexture"]);
  }
  EXPECT_EQ(mounts, (std::set<std::string>{"single", "alternating", "together"}));
  EXPECT_EQ(engines.size(), 2u);
  EXPECT_GE(flames.size(), 3u);
}

// Needs at least four level files. Each must name its 3D map, 2D map, music and three enemy
// textures as existing files, and give R, G and B for lights 1 to 4 within 0..255.
TEST(Content, LevelFilesNameExistingFiles) {
  auto levels = filesUnder(kData / "Data" / "Maps");
  ASSERT_GE(levels.size(), 4u);
  for (const fs::path& f : levels) {
    Ini ini = readIni(f);
    for (const char* k : {"Map3D", "Map2D", "Music"}) {
      // ini["Map"] makes an empty section when the file lacks one, so a missing section shows up
      // as a missing key.
      ASSERT_TRUE(ini["Map"].count(k)) << f << " lacks " << k;
      EXPECT_TRUE(fs::is_regular_file(onDisk(ini["Map"][k]))) << ini["Map"][k];
    }
    for (const char* k : {"RockTexture", "MineTexture", "UfoTexture"}) {
      ASSERT_TRUE(ini["Enemy"].count(k)) << f << " lacks " << k;
      EXPECT_TRUE(fs::is_regular_file(onDisk(ini["Enemy"][k]))) << ini["Enemy"][k];
    }
    for (int light = 1; light <= 4; ++light)
      for (const char* c : {"_R", "_G", "_B"}) {
        // Builds keys such as "Light1_R" through "Light4_B": twelve per file.
        std::string key = "Light" + std::to_string(light) + c;
        ASSERT_TRUE(ini["Lights"].count(key)) << f << " lacks " << key;
        int v = std::stoi(ini["Lights"][key]);
        EXPECT_TRUE(v >= 0 && v <= 255) << key;
      }
  }
}

TEST(Content, SettingsAndHighScores) {
  Ini s = readIni(kData / "Settings.ini");
  // The intro movie is checked on fresh output below: this file may predate it and is kept.
  EXPECT_EQ(s["Game"]["HighScoreFile"], "\\Highscore");
  EXPECT_EQ(s["Audio"]["SoundTrack"], "\\Music\\Soundtrack.mp3");
  // The expected codes for each player, in the order UP, LEFT, RIGHT, SHOOT, compared as text.
  const std::pair<const char*, std::vector<std::string>> bindings[] = {{"Player0", {"38", "37", "39", "90"}},
                                                                       {"Player1", {"87", "65", "68", "17"}}};
  for (auto& [section, codes] : bindings) {
    const char* keys[] = {"UP", "LEFT", "RIGHT", "SHOOT"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s[section][keys[i]], codes[i]) << section << " " << keys[i];
  }

  Ini h = readIni(kData / "Highscore");
  // Checks ten places in each section from "Arcade_0" to "Survival_3": each place needs a name and
  // a positive score, and scores must never rise from place 0 to place 9.
  for (std::string mode : {"Arcade_", "Survival_"})
    for (int d = 0; d < 4; ++d) {
      auto& t = h[mode + std::to_string(d)];
      // -1 means no place has been read yet, so place 0 has nothing to compare against.
      long previous = -1;
      for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(t.count("Name" + std::to_string(i)) && t.count("Score" + std::to_string(i))) << mode << d << " " << i;
        EXPECT_FALSE(t["Name" + std::to_string(i)].empty());
        long score = std::stol(t["Score" + std::to_string(i)]);
        EXPECT_GT(score, 0);
        if (previous >= 0) {
          EXPECT_LE(score, previous) << mode << d << " place " << i;
        }
        previous = score;
      }
    }
}

// WAV files: the header the sound loader reads, and no click at either end.
TEST(Content, SoundsArePcmWithoutClicks) {
  auto sounds = filesUnder(kData / "Sounds", ".wav");
  // At least 19 WAV files must exist below Sounds.
  ASSERT_GE(sounds.size(), 19u);
  // Little-endian readers. Each byte passes through uint8_t first so that bytes above 127 do not
  // sign-extend into the upper bits.
  auto u16 = [](const std::string& s, size_t at) { return unsigned(uint8_t(s[at])) | unsigned(uint8_t(s[at + 1])) << 8; };
  auto u32 = [&](const std::string& s, size_t at) { return u16(s, at) | u16(s, at + 2) << 16; };
  for (const fs::path& f : sounds) {
    std::string b = readFile(f);
    // This test assumes the plain 44-byte layout: "RIFF", the 16-byte fmt chunk at offset 12, and
    // the data chunk header at 36. Longer fmt chunks or extra chunks before the data fail the
    // checks below.
    ASSERT_GE(b.size(), 44u) << f;
    EXPECT_EQ(b.substr(0, 4), "RIFF");
    EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
    // The RIFF size field counts everything after the "RIFF" tag and the size field itself, so it
    // equals the file size minus 8.
    EXPECT_EQ(u32(b, 4), b.size() - 8) << f;
    // Format tag 1 is uncompressed PCM.
    EXPECT_EQ(u16(b, 20), 1u) << f << ": not PCM";
    unsigned channels = u16(b, 22), rate = u32(b, 24), bits = u16(b, 34);
    EXPECT_EQ(bits, 16u) << f;
    EXPECT_EQ(b.substr(36, 4), "data");
    unsigned data = u32(b, 40);
    // The data chunk must run exactly to the end of the file, so no trailing chunks are allowed.
    ASSERT_EQ(data, b.size() - 44) << f;
    // Duration is data bytes divided by 2 bytes per 16-bit sample times channels, then by the
    // rate. For example, 88200 bytes of mono at 44100 Hz give 1.0 second.
    double seconds = double(data) / (channels * 2) / rate;
    EXPECT_GT(seconds, 0.05) << f;
    EXPECT_LT(seconds, 4.0) << f;
    // Index i counts 16-bit values across interleaved channels, so sample(0) and sample(n - 1) are
    // the first and last values in the data.
    auto sample = [&](size_t i) { return int16_t(u16(b, 44 + 2 * i)); };
    size_t n = data / 2;
    // A start or end louder than 300 out of 32767 would be heard as a click.
    EXPECT_LT(std::abs(sample(0)), 300) << f;
    EXPECT_LT(std::abs(sample(n - 1)), 300) << f;
  }
}

// MP3: frame sync, and the LAME "Info" header's frame count gives the length.
TEST(Content, MusicIsMp3OfAtLeastAMinute) {
  auto music = filesUnder(kData / "Music", ".mp3");
  // At least five MP3 tracks must exist below Music.
  ASSERT_GE(music.size(), 5u);
  for (const fs::path& f : music) {
    std::string b = readFile(f);
    size_t at = 0;
    // An ID3v2 tag is 10 header bytes followed by a body whose size is stored in bytes 6 to 9,
    // seven bits each. For example, size bytes 0,0,2,1 give 2*128+1 = 257, so the first audio
    // frame starts at 267.
    if (b.compare(0, 3, "ID3") == 0) at = 10 + ((b[6] & 127) << 21 | (b[7] & 127) << 14 | (b[8] & 127) << 7 | (b[9] & 127));
    ASSERT_LT(at + 4, b.size());
    // The frame sync is eleven set bits: a full 0xFF byte, then the top three bits of the next
    // byte.
    ASSERT_EQ(uint8_t(b[at]), 0xFF) << f;
    ASSERT_EQ(uint8_t(b[at + 1]) & 0xE0, 0xE0) << f;
    // "Info" is searched for first. "Xing" is tried only if "Info" is absent or lies more than 64
    // bytes past the frame start.
    size_t tag = b.find("Info", at);
    if (tag == std::string::npos || tag > at + 64) tag = b.find("Xing", at);
    // When neither tag is found, tag is npos, which is never below at + 64, so the assertion
    // fails.
    ASSERT_LT(tag, at + 64) << f << ": no LAME header";
    // The flags field is four big-endian bytes at tag+4..7; this reads its low byte, whose bit 0
    // says a frame count follows.
    unsigned flags = uint8_t(b[tag + 7]);
    ASSERT_TRUE(flags & 1) << f;
    // The frame count is big-endian at tag+8..11.
    unsigned frames = unsigned(uint8_t(b[tag + 8])) << 24 | unsigned(uint8_t(b[tag + 9])) << 16 |
                      unsigned(uint8_t(b[tag + 10])) << 8 | uint8_t(b[tag + 11]);
    // A Layer III frame holds 1152 samples, and 44100 Hz is assumed rather than read from the
    // header. For example, 2297 frames * 1152 / 44100 is about 60.003 seconds, which just passes.
    EXPECT_GE(frames * 1152.0 / 44100.0, 60.0) << f;
  }
}

// Pictures decode through the game's own loaders; JPEGs are baseline.
TEST(Content, PicturesDecode) {
  auto pictures = filesUnder(kData / "Textures");
  // Default.jpg sits at the data root rather than under Textures, so it is added by hand. Files
  // with other extensions are skipped below.
  pictures.push_back(kData / "Default.jpg");
  size_t jpg = 0, dib = 0;
  for (const fs::path& f : pictures) {
    std::string ext = f.extension().string();
    if (ext != ".jpg" && ext != ".dib") continue;
    (ext == ".jpg" ? jpg : dib)++;
    dl2::Picture p;
    // Decoding goes through the game's loader; a throw fails with the file's name.
    ASSERT_NO_THROW(p = dl2::LoadPictureFile(f.string())) << f;
    EXPECT_GE(p.width, 16) << f;
    EXPECT_GE(p.height, 16) << f;
    if (ext == ".jpg") {
      std::string bytes = readFile(f);
      jpeg_decompress_struct c;
      jpeg_error_mgr e;
      c.err = jpeg_std_error(&e);
      jpeg_create_decompress(&c);
      jpeg_mem_src(&c, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
      // Reading only the header is enough to learn the scan layout and component count without
      // decoding pixels.
      jpeg_read_header(&c, TRUE);
      // Progressive JPEGs carry several scans; baseline JPEGs carry one.
      EXPECT_FALSE(jpeg_has_multiple_scans(&c)) << f << ": progressive";
      // Three components means colour; one would be greyscale.
      EXPECT_EQ(c.num_components, 3) << f;
      jpeg_destroy_decompress(&c);
    } else {
      std::string b = readFile(f);
      // Offset 28 is the low byte of the bit-count field when a 14-byte bitmap file header comes
      // before the info header.
      EXPECT_EQ(uint8_t(b[28]), 24) << f << ": not 24-bit";
    }
  }
  // Lower bounds on the number of files checked, so an emptied folder cannot pass.
  EXPECT_GE(jpg, 40u);
  EXPECT_GE(dib, 4u);
}

// Sprites drawn additively must fade to black before their border, or the square shows.
TEST(Content, AdditiveSpritesHaveBlackBorders) {
  // Paths are relative to Textures.
  const char* sprites[] = {"Particle/Lightmap.jpg", "Particle/Flare.dib", "Particle/Explosion.dib",
                           "Particle/eye_blue.jpg", "Particle/Fire.dib", "Particle/Shield.jpg",
                           "Particle/Shield_Red.jpg", "Particle/Lightning.jpg", "Weapons/Laser.jpg",
                           "Weapons/UfoLaser.jpg", "Weapons/Plasma.jpg", "HUD/Health.jpg", "HUD/Ship.jpg",
                           "HUD/Shield.jpg", "Logo.jpg"};
  for (const char* s : sprites) {
    dl2::Picture p = dl2::LoadPictureFile((kData / "Textures" / s).string());
    int worst = 0;
    // Scans the top and bottom rows, then the left and right columns, keeping the brightest R, G
    // or B value. Alpha, at offset 3 of each four-byte pixel, is ignored. Pixels are stored row by
    // row, so pixel (x, y) starts at (y * width + x) * 4.
    for (int x = 0; x < p.width; ++x)
      for (int y : {0, p.height - 1})
        for (int c = 0; c < 3; ++c) worst = std::max(worst, int(p.rgba[(size_t(y) * p.width + x) * 4 + c]));
    for (int y = 0; y < p.height; ++y)
      for (int x : {0, p.width - 1})
        for (int c = 0; c < 3; ++c) worst = std::max(worst, int(p.rgba[(size_t(y) * p.width + x) * 4 + c]));
    // A border value up to 12 of 255 is allowed.
    EXPECT_LE(worst, 12) << s;
  }
}

namespace {

// Loads a mesh the way the game loads its templates.
struct LoadedMesh {
  // Declared before world, like random, because members are built in declaration order and world
  // is constructed with both.
  dl2::MemoryLog log;
  dl2::Random random{7};
  dl2::TVorak3D_World world{log, random, kData.string()};
  int index = -1;
  explicit LoadedMesh(const std::string& name) {
    // Loads the file with a map-style mesh line: name, a texture, Scale, Rotation and Pos. index
    // stays -1 if loading fails.
    index = world.LoadMesh(name + ";\\Textures\\Default.jpg;Scale(10000,10000,10000);Rotation(0,0,0);Pos(0,0,0);");
  }
  // Valid only when index >= 0; every caller asserts that first.
  const dl2::TVorak3D_Object& obj() const { return world.Objects[size_t(index)]; }
  // Extent of the file's vertices from the pivot: the game replaces the load scale with its own.
  float planeRadius() const {
    float r = 0;
    const auto& v = obj().ModelVertices;
    // Measures the largest distance from vertex 0, the pivot, using only the y and z coordinates;
    // x is ignored. The pivot itself is skipped.
    for (size_t k = 1; k < v.size(); ++k) r = std::max(r, std::hypot(v[k].y - v[0].y, v[k].z - v[0].z));
    return r;
  }
  // Sums a·(b×c)/6 over each polygon's first three corners: the signed volume of the tetrahedron
  // each face makes with the origin. For a closed mesh the total is the enclosed volume, whichever
  // origin is used, and the face winding sets its sign. Callers must first make sure every polygon
  // has at least three corners.
  float signedVolume() const {
    const auto& v = obj().ModelVertices;
    double vol = 0;
    for (const auto& p : obj().Polygons) {
      auto a = v[size_t(p.VertexRefs[0].Index)], b = v[size_t(p.VertexRefs[1].Index)], c = v[size_t(p.VertexRefs[2].Index)];
      // The scalar triple product a·(b×c), written out in full.
      vol += (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x)) / 6.0;
    }
    return float(vol);
  }
};

}  // namespace

TEST(Content, MeshesLoadThroughTheWorldReaderFacingOutwards) {
  auto meshes = filesUnder(kData / "Objects", ".mesh");
  // At least 13 meshes must exist. Each must load without any log line, have more than 10
  // polygons, use only triangles, and never reference vertex 0.
  ASSERT_GE(meshes.size(), 13u);
  for (const fs::path& f : meshes) {
    // Turns the disk path back into the backslash name that the game's loader expects.
    LoadedMesh m(gameName(f));
    ASSERT_GE(m.index, 0) << f;
    // Shows the first logged line, if any, so a load problem is readable in the failure.
    EXPECT_TRUE(m.log.lines.empty()) << f << ": " << (m.log.lines.empty() ? "" : m.log.lines.front());
    const auto& o = m.obj();
    EXPECT_GT(o.Polygons.size(), 10u) << f;
    for (const auto& p : o.Polygons) {
      ASSERT_EQ(p.VertexRefs.size(), 3u) << f;
      for (const auto& r : p.VertexRefs) {
        EXPECT_GE(r.Index, 1) << f << ": a polygon uses the pivot";
        // A reference must lie between 1 and the vertex count minus 1.
        EXPECT_LT(r.Index, int(o.Vertices.size())) << f;
      }
    }
    // Faces wound clockwise as seen from outside enclose a positive volume.
    EXPECT_GT(m.signedVolume(), 0.f) << f << " is inside out";
  }
}

// Shown size = file extent x placement scale (2, power-ups 3), against the hit radius.
TEST(Content, MeshesFitTheirHitRadii) {
  const struct {
    const char* mesh;
    float scale, radius;
  } cases[] = {{"\\Objects\\Rock_Large.mesh", 2, 125}, {"\\Objects\\Rock_Med.mesh", 2, 75},
               {"\\Objects\\Rock_Small.mesh", 2, 25},  {"\\Objects\\Mine.mesh", 2, 50},
               {"\\Objects\\Ufo.mesh", 2, 75},         {"\\Objects\\Powerup_Weapon.mesh", 3, 40}};
  for (const auto& c : cases) {
    LoadedMesh m(c.mesh);
    ASSERT_GE(m.index, 0) << c.mesh;
    // The shown radius must fall between 75% and 130% of the hit radius. For Rock_Large, the hit
    // radius is 125 and the scale 2, so planeRadius must lie strictly between 46.875 and 81.25.
    float shown = m.planeRadius() * c.scale;
    EXPECT_GT(shown, c.radius * 0.75f) << c.mesh;
    EXPECT_LT(shown, c.radius * 1.3f) << c.mesh;
  }
}

// Ships: nose along model -y, wings along x, flat along z (the top faces the camera).
TEST(Content, ShipMeshesPointTheirNoseForward) {
  // Each ship's mesh is found through its ship file's File key.
  for (const fs::path& f : filesUnder(kData / "Data" / "Ships")) {
    Ini ini = readIni(f);
    LoadedMesh m(ini["Ship"]["File"]);
    ASSERT_GE(m.index, 0) << f;
    // The box starts inside out so that the first vertex sets both bounds.
    float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
    const auto& v = m.obj().ModelVertices;
    for (size_t k = 1; k < v.size(); ++k) {
      float p[3] = {v[k].x - v[0].x, v[k].y - v[0].y, v[k].z - v[0].z};
      for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
    }
    // The mesh must reach further toward -y than toward +y.
    EXPECT_GT(-lo[1], hi[1]) << f << ": the nose is not at -y";
    // The x spread must be more than twice the z spread, so the ship is flat.
    EXPECT_GT(hi[0] - lo[0], 2 * (hi[2] - lo[2])) << f;
    // Twice the x spread. For example, wings spanning -15 to 15 give 60, inside the bounds below.
    float width = (hi[0] - lo[0]) * 2;
    EXPECT_GT(width, 45) << f;
    EXPECT_LT(width, 80) << f;
  }
}

TEST(Content, BackgroundMapsStayBehindThePlayfield) {
  for (const fs::path& f : filesUnder(kData / "Data" / "Maps")) {
    Ini ini = readIni(f);
    dl2::MemoryLog log;
    // Each map gets a fresh log, seed and world, so one map's errors cannot leak into the next.
    dl2::Random random(3);
    dl2::TVorak3D_World world(log, random, kData.string());
    // Parses the map's 3D file directly, read as a world section.
    world.Parse(readFile(onDisk(ini["Map"]["Map3D"])), dl2::WorldSection::World);
    EXPECT_TRUE(log.lines.empty()) << f << ": " << (log.lines.empty() ? "" : log.lines.front());
    ASSERT_GT(world.Count(), 3) << f;
    int waves = 0, instances = 0;
    for (const auto& o : world.Objects) {
      // The bools add as 0 or 1, so these count waving objects and instances.
      waves += o.WaveOn;
      instances += o.IsInstance;
      // Every vertex except the pivot must lie beyond x = -1000.
      for (size_t k = 1; k < o.Vertices.size(); ++k)
        EXPECT_LT(o.Vertices[k].x, -1000.f) << f << " object " << o.Name;
      // An instance is checked by its own texture name; any other object by its first polygon's
      // texture name.
      std::string tex = o.IsInstance ? o.TextureName : o.Polygons.empty() ? "" : o.Polygons.front().TextureName;
      EXPECT_TRUE(fs::is_regular_file(onDisk(tex))) << f << " object " << o.Name << " texture " << tex;
    }
    EXPECT_GE(waves, 1) << f;
    EXPECT_GE(instances, 1) << f;
  }
}

namespace {

// Runs the command through the shell. It returns the exit code, or -1 if the process did not exit
// normally.
int run(const std::string& cmd) {
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A fresh temporary folder that is deleted with all its contents when the object goes out of
// scope. The error_code overload is used so that a failed removal cannot throw from the
// destructor.
struct Scratch {
  fs::path path;
  Scratch() {
    std::string pattern = (fs::temp_directory_path() / "dl2contentXXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, which is why the pattern is a writable string buffer.
    path = mkdtemp(pattern.data());
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// The generator binary, found through the data folder's parent directory.
const fs::path kGenerator = fs::path(DL2_BIN_DIR) / ".." / "tools" / "contentgen" / "contentgen";

}  // namespace

// Runs the generator twice into separate folders, one run also writing contact sheets. The two
// data trees must match file for file and byte for byte, so the output is repeatable and
// unaffected by the sheets option.
TEST(ContentGenerator, TwoRunsGiveTheSameBytes) {
  Scratch a, b;
  ASSERT_EQ(run(kGenerator.string() + " --out " + (a.path / "data").string() + " --contact-sheets " +
                (a.path / "sheets").string()),
            0);
  ASSERT_EQ(run(kGenerator.string() + " --out " + (b.path / "data").string()), 0);
  auto fa = filesUnder(a.path / "data"), fb = filesUnder(b.path / "data");
  ASSERT_EQ(fa.size(), fb.size());
  for (size_t i = 0; i < fa.size(); ++i) {
    // Both lists are sorted, so files pair up by index once their paths relative to each scratch
    // root agree.
    ASSERT_EQ(fs::relative(fa[i], a.path), fs::relative(fb[i], b.path));
    EXPECT_TRUE(readFile(fa[i]) == readFile(fb[i])) << fa[i] << " differs between runs";
  }
  // substr(1, 3) skips the first byte of the PNG signature and checks the three letters that
  // follow it.
  for (const char* sheet : {"textures.png", "meshes.png"}) EXPECT_EQ(readFile(a.path / "sheets" / sheet).substr(1, 3), "PNG");
  // A first start shows the intro movie.
  Ini s = readIni(a.path / "data" / "Settings.ini");
  EXPECT_EQ(s["Game"]["IntroMovie"], "\\Movies\\Intro.avi");
  EXPECT_EQ(readFile(a.path / "data" / "Movies" / "Intro.avi").substr(0, 4), "RIFF");
  // The temporary WAV used while building the movie must not remain in the output.
  EXPECT_FALSE(fs::exists(a.path / "data" / "Movies" / "Intro.tmp.wav"));
}

// Existing Settings.ini and Highscore files must survive a rebuild byte for byte, while the rest
// of the tree is still generated around them.
TEST(ContentGenerator, RebuildingKeepsThePlayersSettingsAndScores) {
  Scratch s;
  fs::create_directories(s.path / "data");
  std::ofstream(s.path / "data" / "Settings.ini") << "[Options]\nMaster=2\n";
  std::ofstream(s.path / "data" / "Highscore") << "[Arcade_0]\nName0=Mine\nScore0=99999\n";
  ASSERT_EQ(run(kGenerator.string() + " --out " + (s.path / "data").string()), 0);
  EXPECT_EQ(readFile(s.path / "data" / "Settings.ini"), "[Options]\nMaster=2\n");
  EXPECT_EQ(readFile(s.path / "data" / "Highscore"), "[Arcade_0]\nName0=Mine\nScore0=99999\n");
  EXPECT_TRUE(fs::exists(s.path / "data" / "Data" / "Ships" / "Ship1.txt"));
}

TEST(ContentGenerator, FailsClearlyWhenItCannotWrite) {
  Scratch s;
  // A regular file stands where the output's parent folder would have to be, so the folder cannot
  // be created.
  std::ofstream(s.path / "blocker") << "a file where a folder should be";
  std::string err = (s.path / "err.txt").string();
  // Standard error is redirected into err.txt so that the message can be checked; a write failure
  // must exit with 1.
  EXPECT_EQ(run(kGenerator.string() + " --out " + (s.path / "blocker" / "data").string() + " 2>" + err), 1);
  std::string msg = readFile(err);
  EXPECT_NE(msg.find("contentgen: error: cannot"), std::string::npos) << msg;
  // An unknown option exits with 2, a different code from the write failure.
  EXPECT_EQ(run(kGenerator.string() + " --bogus 2>/dev/null"), 2);
}
