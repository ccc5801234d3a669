/*
 * Builds complete games for tests with no window and no network. TempFolder gives each test its
 * own directory under the system temp path and deletes it on destruction. The inline helpers write
 * the meshes, ship files, bitmap, level and settings a game reads into that folder. ShellGame then
 * wires a headless platform, a log and an in-process session hub into a TMainForm over the folder,
 * shows the form and runs one TimerTimer call, so a test begins at the main menu with a fixed
 * seed.
 */
#pragma once
// A complete game state on the headless platform, over a data folder the test writes itself.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/shell/Log.h"
#include "game/shell/Main.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/net/HubTransport.h"

namespace dl2::shelltest {

class TempFolder {
public:
    TempFolder() {
        // The process id keeps concurrent test processes apart and the counter keeps folders
        // within one process apart. remove_all first clears any leftover folder with the same
        // name.
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("dl2_shell_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string Path() const { return path_.string(); }
    // Writes a file below the folder; relative uses slashes.
    void Write(const std::string& relative, const std::string& text) const {
        auto p = path_ / relative;
        std::filesystem::create_directories(p.parent_path());
        // Binary mode writes the text byte for byte, so the \r\n line ends of meshes and
        // Settings.ini reach the file unchanged.
        std::ofstream(p, std::ios::binary) << text;
    }

private:
    std::filesystem::path path_;
};

// A small pyramid mesh: pivot first, then four corners and a tip.
inline std::string PyramidMesh() {
    // V1 to V5 in the polygons name the five vectors after the pivot. All four triangles share V5,
    // the tip, and the square of corners has no face of its own.
    return "{?OBJECT\r\nobject=Pyramid\r\n"
           "vector=(0,0,0);(0,-1000000,-1000000);(0,-1000000,1000000);(0,1000000,1000000);"
           "(0,1000000,-1000000);(1000000,0,0);\r\n"
           "polygon=V1(0,0);V2(100000,0);V5(50000,100000);\r\n"
           "polygon=V2(0,0);V3(100000,0);V5(50000,100000);\r\n"
           "polygon=V3(0,0);V4(100000,0);V5(50000,100000);\r\n"
           "polygon=V4(0,0);V1(100000,0);V5(50000,100000);\r\n"
           "END}\r\n";
}

// The game reads accel and turn as AccelerationSpeed and RotationRate. The defaults 400 and 600
// become 0.0004 and 0.006, the same values a ship file without those keys gets.
inline std::string ShipFile(const std::string& name, int accel = 400, int turn = 600) {
    return "[Ship]\nName=" + name + "\nFile=\\Objects\\Ship.mesh\nSkin=\\Textures\\Skin.jpg\n" +
           "AccelerationSpeed=" + std::to_string(accel) + "\nRotationRate=" + std::to_string(turn) +
           "\nHullStrength=120\nSchieldStrength=80\n";
}

// A 2 x 2 24-bit Windows bitmap.
inline std::string TinyBitmap() {
    std::string b = "BM";
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](uint16_t v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>(v >> 8);
    };
    // The file size is the 54-byte header block plus 16 pixel bytes. Each row holds two 3-byte
    // pixels, 6 bytes, padded with 2 zero bytes to a multiple of 4.
    u32(54 + 16);
    u32(0);
    u32(54);
    u32(40);
    u32(2);
    u32(2);
    u16(1);
    u16(24);
    u32(0);
    u32(16);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    for (int row = 0; row < 2; ++row) {
        b += std::string("\xff\x00\x00\x00\xff\x00", 6);
        b += std::string(2, '\0');
    }
    return b;
}

// The data folder most tests use: two ships, one level with a 3D map and a 2D picture name.
inline void WriteBasicData(const TempFolder& dir) {
    dir.Write("Objects/Ship.mesh", PyramidMesh());
    // Each of these names gets the pyramid, so the game's template meshes all load.
    for (const char* m : {"Rock_Large", "Rock_Med", "Rock_Small", "Mine", "Ufo", "Powerup_Weapon",
                          "Rocket", "Nuke"})
        dir.Write(std::string("Objects/") + m + ".mesh", PyramidMesh());
    dir.Write("Data/Ships/Ship1.txt", ShipFile("Arrow"));
    dir.Write("Data/Ships/Ship2.txt", ShipFile("Brick", 1000, 1000));
    dir.Write("Data/Maps/Level1.txt",
              "[Map]\nMap3D=\\Maps\\Space.map\nMap2D=\\Textures\\Back.dib\nMusic=\\Music\\L1.mp3\n"
              "[Enemy]\nRockTexture=\\Textures\\Rock.jpg\n"
              "[Lights]\nLight1_R=10\nLight2_G=300\nLight4_B=255\n");
    dir.Write("Maps/Space.map",
              "{?WORLD\nobject=Planet\nvector=(-300000000,0,0);\nEND}\n");
    dir.Write("Textures/Back.dib", TinyBitmap());
    // Player1's codes differ from Player0's, so one key reaches both players only when a test
    // rebinds it.
    dir.Write("Settings.ini", "[Player0]\r\nUP=38\r\nLEFT=37\r\nRIGHT=39\r\nSHOOT=90\r\n"
                              "[Player1]\r\nUP=87\r\nLEFT=65\r\nRIGHT=68\r\nSHOOT=17\r\n");
}

struct ShellGame {
    explicit ShellGame(const std::string& dataDir, std::vector<std::string> args = {"driftlance2"},
                       uint64_t seed = 7)
        : form(platform, log, Options(dataDir, seed)) {
        // Sessions stay inside the process: a test never queries the machine's network.
        form.DXPlay = hub.CreateEndpoint();
        form.FormShow(args, "/nonexistent");
        form.TimerTimer();
    }
    static GameOptions Options(const std::string& dataDir, uint64_t seed) {
        GameOptions o;
        o.DataDir = dataDir;
        o.HasSeed = true;
        o.Seed = seed;
        return o;
    }
    // Whole log lines are compared for equality, not prefixes.
    bool Logged(const std::string& line) const {
        for (const auto& l : log.Lines())
            if (l == line) return true;
        return false;
    }
    // Members are constructed in declaration order, so platform, log and hub exist before form
    // receives them. They are destroyed in reverse order, so form goes first.
    HeadlessPlatform platform;
    TLogForm log;
    InProcessHub hub;
    TMainForm form;
};

}  // namespace dl2::shelltest
