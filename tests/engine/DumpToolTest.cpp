/*
 * These tests pin the dump tool's exact text output. They cover number formatting, a map dump that
 * prints the loader's log lines before every object, a mesh dump, and exit code 1 for missing
 * files. The expected strings also record how file coordinates scale into engine units.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "engine/DumpTool.h"
#include "tests/engine/TempFolder.h"

namespace dl2 {
namespace {

TEST(DumpTool, Numbers) {
    struct Case {
        float v;
        const char* text;
    } cases[] = {{-0.0f, "0.00000"}, {-0.000001f, "0.00000"}, {-1.5f, "-1.50000"},
                 {0.1f, "0.10000"},  {123456.0f, "123456.00000"}};
    // Five decimals are printed. Negative zero, and negatives that round to zero, print without a
    // minus sign.
    for (const auto& c : cases) EXPECT_EQ(DumpNumber(c.v), c.text);
}

TEST(DumpTool, MapPrintsLogThenWorld) {
    test::TempFolder t;
    t.Write("Objects/Tri.mesh",
            "{?OBJECT\nobject=Tri\nvector=(0,0,0);(100000,0,0);\npolygon=V0(0,0);V1(100000,0);\nEND}\n");
    // The map uses CRLF line ends. File units are divided by 100000: (0,-100000,100000) becomes
    // vertex 1 at 0 -1 1, wave (300000,5000) becomes 3 and 0.05, and Scale 200000 becomes 2. The
    // instance's vertex 1 is its model vertex (1,0,0) times 2 plus Pos (0,0,10), giving 2 0 10.
    const std::string map = t.Write(
        "Maps/Test.map",
        "{?WORLD\r\nobject=Floor\r\nvector=(0,0,0);(0,-100000,100000);\r\n"
        "polygon=texture=\\Textures\\Floor.jpg;cull=1;alpha=true;V1(0,0);V0(100000,-50000);\r\n"
        "animations=wave=(300000,5000);\r\nvector=(x,0,0);\r\n"
        "mesh=\\Objects\\Tri.mesh;texture=\\Textures\\Rock.jpg;Scale(200000,200000,200000);"
        "Rotation(0,0,0);Pos(0,0,1000000);\r\nEND}\r\n");
    std::ostringstream out;
    EXPECT_EQ(RunDumpMap(map, out, t.path), 0);
    EXPECT_EQ(out.str(),
              "log: ERROR LOADING MAP : INVALLID MAP DATA\n"
              "log: ERROR LOADING MAP. Error on : vector\n"
              "objects 2\n"
              "object 0 name=Floor instance=0 visible=1 waveon=1 waveflags=1 mesh= texture=\n"
              "scale 0.00000 0.00000 0.00000\n"
              "position 0.00000 0.00000 0.00000\n"
              "rotation 0.00000 0.00000 0.00000\n"
              "vertex 0 0.00000 0.00000 0.00000\n"
              "vertex 1 0.00000 -1.00000 1.00000\n"
              "vertex 2 0.00000 0.00000 0.00000\n"
              "model 0 0.00000 0.00000 0.00000\n"
              "model 1 0.00000 0.00000 0.00000\n"
              "model 2 0.00000 0.00000 0.00000\n"
              "wave 0 3.00000 0.05000\n"
              "polygon 0 textureid=-1 texture=\\Textures\\Floor.jpg alpha=1 cull=1 fullbright=0 corners=2\n"
              "corner 1 0.00000 0.00000\n"
              "corner 0 1.00000 -0.50000\n"
              "object 1 name=Tri instance=1 visible=1 waveon=0 waveflags=0 mesh=\\Objects\\Tri.mesh "
              "texture=\\Textures\\Rock.jpg\n"
              "scale 2.00000 2.00000 2.00000\n"
              "position 0.00000 0.00000 10.00000\n"
              "rotation 0.00000 0.00000 0.00000\n"
              "vertex 0 0.00000 0.00000 10.00000\n"
              "vertex 1 2.00000 0.00000 10.00000\n"
              "model 0 0.00000 0.00000 0.00000\n"
              "model 1 1.00000 0.00000 0.00000\n"
              "polygon 0 textureid=0 texture=\\Textures\\Rock.jpg alpha=0 cull=3 fullbright=0 corners=2\n"
              "corner 0 0.00000 0.00000\n"
              "corner 1 1.00000 0.00000\n");
}

TEST(DumpTool, MeshUsesTheGamesOwnMeshLine) {
    test::TempFolder t;
    const std::string mesh = t.Write(
        "Rock.mesh", "{?OBJECT\nobject=Rock\nvector=(0,0,0);(0,1000000,0);\nEND}\n");
    std::ostringstream out;
    // The mesh= field is the file's name relative to its folder, with a leading backslash. The
    // model vertex 10 times scale 0.1 gives vertex 1 at 0 1 0.
    EXPECT_EQ(RunDumpMesh(mesh, out), 0);
    EXPECT_EQ(out.str(),
              "objects 1\n"
              "object 0 name=Rock instance=1 visible=1 waveon=0 waveflags=0 mesh=\\Rock.mesh texture=\n"
              "scale 0.10000 0.10000 0.10000\n"
              "position 0.00000 0.00000 0.00000\n"
              "rotation 0.00000 0.00000 0.00000\n"
              "vertex 0 0.00000 0.00000 0.00000\n"
              "vertex 1 0.00000 1.00000 0.00000\n"
              "model 0 0.00000 0.00000 0.00000\n"
              "model 1 0.00000 10.00000 0.00000\n");
}

TEST(DumpTool, MissingFilesExitWithOne) {
    test::TempFolder t;
    std::ostringstream map, mesh;
    // A missing map still prints its log line and "objects 0", then returns 1.
    EXPECT_EQ(RunDumpMap(t.path + "/None.map", map, t.path), 1);
    EXPECT_EQ(map.str(), "log: Unable to find map: " + t.path + "/None.map\nobjects 0\n");
    EXPECT_EQ(RunDumpMesh(t.path + "/None.mesh", mesh), 1);
    // For a mesh, the log names the file in the game's backslash form rather than by its full
    // path.
    EXPECT_EQ(mesh.str(), "log: Mesh not found: \\None.mesh\nobjects 0\n");
    std::ostringstream folder;
    // A folder given as the map also returns 1.
    EXPECT_EQ(RunDumpMap(t.path, folder, t.path), 1);
}

}  // namespace
}  // namespace dl2
