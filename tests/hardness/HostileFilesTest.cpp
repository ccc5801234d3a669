// Hostile data files through the real loaders: each must be refused or cut short, leave the game
// usable and stay within a bounded amount of memory.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Textures.h"
#include "engine/World.h"
#include "game/objects/PlayerShip.h"
#include "game/shell/Main.h"
#include "platform/RecordingDevice.h"
#include "tests/engine/PictureFiles.h"
#include "tests/engine/TempFolder.h"
#include "tests/shell/ShellFixture.h"

namespace dl2 {
namespace {

// 256 MB, given in KB. The peak memory growth of every hostile load must stay below this.
constexpr long kMemoryLimitKb = 256 * 1024;

// The second field of /proc/self/statm is the resident page count, scaled here to KB. For example,
// 1000 pages of 4096 bytes gives 4000 KB. An unreadable file gives 0, so growth is then measured
// from zero.
long ResidentKb() {
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs work in a child process and returns how much its peak resident memory grew, in KB; -1
// when the child failed or died.
long PeakGrowthKb(const std::function<bool()>& work) {
    // The pipe carries a single long, the measured growth, from the child back to the parent.
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return -1;
    const pid_t pid = fork();
    // In the child, the work runs on a forked copy of the caller's objects. A runaway load can
    // then only kill the child, and its peak is measured apart from the test process.
    if (pid == 0) {
        close(pipeFds[0]);
        const long before = ResidentKb();
        const bool ok = work();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        // ru_maxrss is the child's peak resident size, in KB on Linux. Subtracting the size just
        // before the work gives the growth, clamped at 0. A false result from the work becomes -1,
        // the same as a crash.
        long growth = ok ? std::max(0L, usage.ru_maxrss - before) : -1;
        // _exit leaves without running exit handlers or destructors in the forked copy of the test
        // process. Exit code 3 marks a failed write.
        if (write(pipeFds[1], &growth, sizeof growth) != sizeof growth) _exit(3);
        _exit(0);
    }
    // Closing the parent's write end means the read sees end of file if the child dies without
    // writing, so growth stays -1.
    close(pipeFds[1]);
    long growth = -1;
    if (read(pipeFds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Growth is returned only after a normal exit with status 0. A child killed by a signal, or
    // one that exited with code 3, gives -1.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? growth : -1;
}

std::string Repeat(const std::string& s, size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

// These are the fields that follow a mesh path on a mesh line. They are reused both by the nested
// mesh lines and by the top-level LoadMesh calls.
const char* const kPlace = ";\\T.jpg;Scale(100000,100000,100000);Rotation(0,0,0);Pos(0,0,0);";

// Builds an object with one triangle and `times` mesh lines, each naming `named`. When `named` is
// the file itself, every level names itself again, so expanding it has no natural end.
std::string MeshNaming(const std::string& self, const std::string& named, int times) {
    return "{?OBJECT\nobject=" + self + "\nvector=(0,0,0);(100000,0,0);(0,100000,0);\n" +
           "polygon=V0(0,0);V1(0,0);V2(0,0);\n" +
           Repeat("mesh=" + named + kPlace + "\n", size_t(times)) + "END}\n";
}

// A JPEG whose header declares width x height over the data of a small picture.
std::string JpegDeclaring(int width, int height) {
    std::string j = test::SolidJpeg(8, 8, 200, 10, 10);
    // The scan looks for a JPEG start-of-frame marker, FF C0 (baseline) or FF C2 (progressive).
    // Bytes i+5..i+6 hold the height and i+7..i+8 the width, big-endian; for example, 65500
    // becomes 0xFF, 0xDC. The bound i + 9 < size keeps i + 8 inside the string. Only the first
    // marker is patched, and the data stays that of the 8 x 8 picture.
    for (size_t i = 0; i + 9 < j.size(); ++i) {
        if (uint8_t(j[i]) == 0xFF && (uint8_t(j[i + 1]) == 0xC0 || uint8_t(j[i + 1]) == 0xC2)) {
            j[i + 5] = char(height >> 8);
            j[i + 6] = char(height & 255);
            j[i + 7] = char(width >> 8);
            j[i + 8] = char(width & 255);
            break;
        }
    }
    return j;
}

struct WorldCase {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;
    // A mesh line for LoadMesh, or empty to parse map as a map.
    std::string meshLine;
    std::string map;
    int objectsAfter;  // what the load leaves in the world
    // nullptr means that no particular log line is required.
    const char* logged;
};

TEST(HostileFiles, MapsAndMeshesAreBoundedAndLeaveNothingOfARefusedLoad) {
    // One vector line of 320 000 triples of 23 characters each, about 7 MB on a single line.
    const std::string oneLine =
        "{?WORLD\nobject=Long\nvector=" + Repeat("(100000,200000,300000);", 320000) + "\nEND}\n";
    const std::vector<WorldCase> cases = {
        {"a mesh naming itself ten times",
         {{"Objects/Bomb.mesh", MeshNaming("Bomb", "\\Objects\\Bomb.mesh", 10)}},
         std::string("\\Objects\\Bomb.mesh") + kPlace, "", 0,
         "ERROR LOADING MESH : TOO MANY MESHES : \\Objects\\Bomb.mesh"},
        {"two meshes naming each other",
         {{"Objects/A.mesh", MeshNaming("A", "\\Objects\\B.mesh", 6)},
          {"Objects/B.mesh", MeshNaming("B", "\\Objects\\A.mesh", 6)}},
         std::string("\\Objects\\A.mesh") + kPlace, "", 0, nullptr},
        {"a map naming a mesh bomb keeps its own objects only",
         {{"Objects/Bomb.mesh", MeshNaming("Bomb", "\\Objects\\Bomb.mesh", 10)}},
         "",
         "{?WORLD\nobject=Keep\nvector=(0,0,0);\nmesh=\\Objects\\Bomb.mesh" + std::string(kPlace) +
             "\nobject=Late\nEND}\n",
         1, nullptr},
        {"a mesh of a million objects",
         {{"Objects/Many.mesh", "{?OBJECT\n" + Repeat("object=x\n", 1000000) + "END}\n"}},
         std::string("\\Objects\\Many.mesh") + kPlace, "", 0, "ERROR LOADING MAP : LOAD TOO LARGE"},
        {"a map of a million polygons",
         {},
         "",
         "{?WORLD\nobject=P\n" + Repeat("polygon=;\n", 1000000) + "END}\n",
         1, "ERROR LOADING MAP : LOAD TOO LARGE"},
        {"a wave on an object of many vertices, many times",
         {},
         "",
         "{?WORLD\nobject=W\nvector=" + Repeat("(1,1,1);", 100000) + "\nanimations=" +
             Repeat("wave=(100000,100000);", 100000) + "\nEND}\n",
         1, "ERROR LOADING MAP : LOAD TOO LARGE"},
        {"one line of 320 000 vertices", {}, "", oneLine, 1, nullptr},
    };
    for (const WorldCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempFolder folder;
        for (const auto& [name, text] : c.files) folder.Write(name, text);
        MemoryLog log;
        Random random{1};
        TVorak3D_World world{log, random, folder.path};
        // The child loads into its own copy of the world and also checks the object count. A wrong
        // count reports -1, just like a crash.
        const long growth = PeakGrowthKb([&] {
            if (c.meshLine.empty())
                world.Parse(c.map, WorldSection::World);
            else
                world.LoadMesh(c.meshLine);
            return world.Count() == c.objectsAfter;
        });
        EXPECT_GE(growth, 0) << "the load failed or left the wrong objects";
        EXPECT_LT(growth, kMemoryLimitKb);

        // Once more in this process, to look at the result.
        if (c.meshLine.empty())
            world.Parse(c.map, WorldSection::World);
        else
            EXPECT_EQ(world.LoadMesh(c.meshLine), -1);
        EXPECT_EQ(world.Count(), c.objectsAfter);
        if (c.logged) {
            EXPECT_NE(std::find(log.lines.begin(), log.lines.end(), c.logged), log.lines.end())
                << "not logged: " << c.logged;
        }
        // The world takes the next load as usual.
        world.Parse("{?WORLD\nobject=After\nEND}\n", WorldSection::World);
        EXPECT_EQ(world.Objects.back().Name, "After");
    }
    // The long line is read whole.
    test::TempFolder folder;
    MemoryLog log;
    Random random{1};
    TVorak3D_World world{log, random, folder.path};
    // The test expects 300000 in the file to read back as 3, and every one of the 320 000 vertices
    // to be kept.
    world.Parse(oneLine, WorldSection::World);
    ASSERT_EQ(world.Count(), 1);
    EXPECT_EQ(world.Objects[0].Vertices.size(), 320000u);
    EXPECT_FLOAT_EQ(world.Objects[0].Vertices.back().z, 3.0f);
}

TEST(HostileFiles, PicturesDeclaringHugeSizesAreRefusedBeforeDecoding) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // The JPEGs declare huge or zero sizes over 8 x 8 data. The 1-bit 32768 x 32768 bitmap
    // declares 128 MB of bits. The 24-bit bitmap of 1 x 2^30 pads each row to 4 bytes, which
    // declares 4 GB. Text files carry picture extensions, and "BM" is the bitmap signature alone.
    const std::vector<Case> cases = {
        {"Huge.jpg", JpegDeclaring(65500, 65500)},
        {"Wide.jpg", JpegDeclaring(65500, 8)},
        {"Zero.jpg", JpegDeclaring(0, 8)},
        {"OneBit.bmp", test::MakeDib(32768, 32768, 1, {0, 0xFFFFFF}, std::string(64, '\0'))},
        {"Tall.bmp", test::MakeDib(1, 1 << 30, 24, {}, std::string(64, '\0'))},
        {"Text.jpg", "[Ship]\nName=not a picture\n"},
        {"Text.bmp", "BM"},
    };
    test::TempFolder folder;
    for (const Case& c : cases) folder.Write(std::string("Textures/") + c.name, c.bytes);
    RecordingSurface surface;
    MemoryLog log;
    // One texture list serves every case, so its count must still be 0 after each refused load.
    TVorak3D_Textures textures{surface, log};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("\\Textures\\") + c.name;
        const long growth = PeakGrowthKb([&] {
            return textures.LoadTexture(folder.path, name) == TEXTURE_MISSING;
        });
        EXPECT_GE(growth, 0);
        EXPECT_LT(growth, kMemoryLimitKb);
        EXPECT_EQ(textures.LoadTexture(folder.path, name), TEXTURE_MISSING);
        EXPECT_EQ(textures.Count(), 0);
    }
    // The recording device shows that no refused picture ever reached device texture creation.
    EXPECT_EQ(surface.device.Count(DeviceOp::CreateTexture), 0u);
}

TEST(HostileFiles, BitfieldBitmapsScaleEveryMaskWidth) {
    // 32-bit pixels with BI_BITFIELDS: the masks follow the 40-byte header.
    auto bitfields = [](uint32_t r, uint32_t g, uint32_t b, uint32_t pixel) {
        std::string info;
        test::Put32(info, 40);
        test::Put32(info, 1);
        test::Put32(info, 1);
        test::Put16(info, 1);
        test::Put16(info, 32);
        test::Put32(info, 3);
        test::Put32(info, 4);
        test::Put32(info, 2835);
        test::Put32(info, 2835);
        test::Put32(info, 0);
        test::Put32(info, 0);
        test::Put32(info, r);
        test::Put32(info, g);
        test::Put32(info, b);
        std::string out = "BM";
        // File size is 14 + 52 + 4 = 70, and the pixel data starts at 66, right after the masks.
        test::Put32(out, uint32_t(14 + info.size() + 4));
        test::Put32(out, 0);
        test::Put32(out, uint32_t(14 + info.size()));
        out += info;
        test::Put32(out, pixel);
        return out;
    };
    struct Case {
        const char* what;
        uint32_t r, g, b, pixel;
        uint8_t wantR, wantG, wantB;
    };
    // Each channel is scaled from its mask's width to 0..255. Examples: 0x80 under an 8-bit mask
    // gives 128; 0x80000000 under a 32-bit mask gives 128; a full mask of any width gives 255.
    // With no masks, every channel is 0.
    const Case cases[] = {
        {"8 bits each", 0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FF8000, 255, 128, 0},
        {"one channel 32 bits wide, full", 0xFFFFFFFF, 0, 0, 0xFFFFFFFF, 255, 0, 0},
        {"one channel 32 bits wide, half", 0xFFFFFFFF, 0, 0, 0x80000000, 128, 0, 0},
        {"top bits", 0xFFC00000, 0x003FF800, 0x000007FF, 0xFFC00000, 255, 0, 0},
        {"ten bits in the middle", 0x3FF00000, 0x000FFC00, 0x000003FF, 0x000FFC00, 0, 255, 0},
        {"one bit", 0x80000000, 0x1, 0x2, 0x80000002, 255, 0, 255},
        {"no masks", 0, 0, 0, 0xFFFFFFFF, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Picture p = DecodeDib(bitfields(c.r, c.g, c.b, c.pixel));
        // Four bytes is one RGBA pixel.
        ASSERT_EQ(p.rgba.size(), 4u);
        EXPECT_EQ(p.rgba[0], c.wantR);
        EXPECT_EQ(p.rgba[1], c.wantG);
        EXPECT_EQ(p.rgba[2], c.wantB);
    }
}

using shelltest::ShellGame;
using shelltest::TempFolder;
using shelltest::WriteBasicData;

// The game after some frames of play with the thrust and fire keys held.
void Play(ShellGame& game, int frames) {
    // Keys 38 and 90 are held down for every frame that follows.
    game.form.FormKeyDown(38, false);
    game.form.FormKeyDown(90, false);
    for (int i = 0; i < frames; ++i) game.form.GameTimerTimer(16);
}

TEST(HostileFiles, UndecodablePicturesAnywhereCountAsMissing) {
    // The same broken data runs with both the 3D and the 2D background.
    for (bool threeD : {true, false}) {
        SCOPED_TRACE(threeD ? "3D background" : "2D background");
        TempFolder dir;
        WriteBasicData(dir);
        const std::string text = "[Ship]\nName=not a picture\n";
        // Menu and effect pictures, the level's pictures and the ship's skin.
        for (const char* name :
             {"Textures/Logo.jpg", "Textures/Loading.jpg", "Textures/Particle/Flare.dib",
              "Textures/Particle/Fire.dib", "Textures/Particle/Lightmap.jpg", "Textures/Back.dib",
              "Textures/Rock.jpg", "Textures/Default.jpg", "Textures/Test.jpg"})
            dir.Write(name, text);
        // The map names both the huge-declaring JPEG and the text file posing as Rock.jpg.
        dir.Write("Textures/Huge.jpg", JpegDeclaring(65000, 65000));
        dir.Write("Maps/Space.map",
                  "{?WORLD\nobject=Planet\nvector=(0,0,0);(1,0,0);(0,1,0);\n"
                  "polygon=texture=\\Textures\\Huge.jpg;V0(0,0);V1(0,0);V2(0,0);\n"
                  "polygon=texture=\\Textures\\Rock.jpg;V0(0,0);V1(0,0);V2(0,0);\nEND}\n");
        // Skin and EngineTexture both point at the ship's own text file, which is not a picture.
        dir.Write("Data/Ships/Ship1.txt",
                  "[Ship]\nName=Arrow\nFile=\\Objects\\Ship.mesh\nSkin=\\Data\\Ships\\Ship1.txt\n"
                  "EngineTexture=\\Data\\Ships\\Ship1.txt\n");
        ShellGame game(dir.Path());
        game.form.Background3D = threeD;
        game.form.StartGame(0, 1, "\\Data\\Ships\\Ship1.txt", "", 0);
        EXPECT_TRUE(game.form.GameRunning);
        Play(game, 60);
        EXPECT_TRUE(game.form.GameRunning);
        EXPECT_TRUE(game.form.Players[0]->Loaded);
        bool logged = false;
        for (const auto& l : game.log.Lines())
            logged = logged || l.rfind("Unable to load texture : \\Data\\Ships\\Ship1.txt", 0) == 0;
        EXPECT_TRUE(logged) << "the skin that is a text file is logged";
    }
}

TEST(HostileFiles, ExtremeShipAndSettingsValuesAreKeptInRange) {
    // The values are the largest and smallest 32-bit integers, and a 20-digit number beyond any
    // 64-bit integer.
    for (const char* extreme : {"2147483647", "-2147483648", "99999999999999999999"}) {
        SCOPED_TRACE(extreme);
        const std::string v = extreme;
        TempFolder dir;
        WriteBasicData(dir);
        std::string ship = "[Ship]\nName=Wild\nFile=\\Objects\\Ship.mesh\nHasDualWeapon=1\n"
                           "HasDualEngine=1\nDualShot=1\n";
        for (const char* key :
             {"WeaponPower", "WeaponPos.X", "WeaponPos.Y", "RotationRate", "AccelerationSpeed",
              "AfterburnerFlameSize", "EnginePos.X", "EnginePos.Y", "HullStrength", "SchieldStrength"})
            ship += std::string(key) + "=" + v + "\n";
        dir.Write("Data/Ships/Ship1.txt", ship);
        // Settings lines end in CR LF, and the player's keys are the ones Play presses.
        dir.Write("Settings.ini", "[Options]\r\nMaster=" + v + "\r\nSound=" + v + "\r\nMusic=" + v +
                                      "\r\nDetail=" + v + "\r\n[Player0]\r\nUP=38\r\nLEFT=37\r\n"
                                      "RIGHT=39\r\nSHOOT=90\r\n");
        ShellGame game(dir.Path());
        // Every volume must be clamped to 0..5 and Detail to 0..2, whatever the file says.
        for (int volume : {game.form.MasterVolume, game.form.SoundVolume, game.form.MusicVolume}) {
            EXPECT_GE(volume, 0);
            EXPECT_LE(volume, 5);
        }
        EXPECT_GE(game.form.Detail, 0);
        EXPECT_LE(game.form.Detail, 2);
        game.form.StartGame(0, 1, "\\Data\\Ships\\Ship1.txt", "", 0);
        const TShipData& d = game.form.Players[0]->Data;
        // The ship's offsets, flame size and rates must come out bounded, and 60 frames of play
        // must leave the game running.
        for (float offset : {d.WeaponPos.X, d.WeaponPos.Y, d.EnginePos.X, d.EnginePos.Y})
            EXPECT_LE(std::abs(offset), 10000.0f);
        EXPECT_LE(std::abs(d.AfterburnerFlameSize), 10000);
        EXPECT_LE(std::abs(d.RotationRate), 1.0f);
        EXPECT_LE(std::abs(d.AccelerationSpeed), 1.0f);
        Play(game, 60);
        EXPECT_TRUE(game.form.GameRunning);
    }
}

}  // namespace
}  // namespace dl2
