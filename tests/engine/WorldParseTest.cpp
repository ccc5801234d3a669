/*
 * Checks how TVorak3D_World reads map and mesh text and keeps its object arrays. Parse reads only
 * between a line exactly "{?WORLD" and "END}"; object= lines make objects, and the vector, polygon
 * and animations lines after them go to the last object of that section. Numbers are fixed point,
 * with 100000 read as 1. Errors become lines in MemoryLog and the line is skipped, which the
 * fixture counts with Errors. LoadMesh reads an "{?OBJECT" section from a file under the world
 * folder as an instance and places it; Update sways ModelVertices, and PlaceObject rebuilds
 * Vertices from them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "engine/DumpTool.h"
#include "engine/V3DMath.h"
#include "engine/World.h"
#include "tests/engine/TempFolder.h"

namespace dl2 {
namespace {

using test::TempFolder;

// The exact log lines that Errors counts; a match needs every character to be the same.
constexpr const char* kInvalid = "ERROR LOADING MAP : INVALLID MAP DATA";
constexpr const char* kNoObject = "ERROR LOADING MAP : NO OBJECT FOR LINE";

struct WorldFixture {
    TempFolder folder;
    MemoryLog log;
    Random random{42};
    TVorak3D_World world{log, random, folder.path};

    // Parsed as a world file, so only "{?WORLD" sections are read.
    void Map(const std::string& text) { world.Parse(text, WorldSection::World); }
    // Counts whole-line matches, so an error logged twice counts twice.
    int Errors(const std::string& line) const {
        return int(std::count(log.lines.begin(), log.lines.end(), line));
    }
};

// Wraps a body in a single world section.
std::string Section(const std::string& body) { return "{?WORLD\n" + body + "END}\n"; }

TEST(WorldParse, SectionMarkersAreWholeLinesOfTheChosenKind) {
    WorldFixture f;
    // Only the last section is read. A marker with a trailing blank, in lower case or of the
    // OBJECT kind opens nothing, and lines outside sections are ignored. Inside, the object key is
    // matched in any case and an empty name still makes an object. A line with no '=' or with a
    // leading blank is skipped without an error.
    f.Map("object=Outside\n"
          "{?WORLD \nobject=TrailingBlank\nEND}\n"
          "{?world\nobject=LowerCase\nEND}\n"
          "{?OBJECT\nobject=MeshSection\nEND}\n"
          "{?WORLD\nObject=Kept\nOBJECT=AlsoKept\nobject=\nno equals sign\n object=Blank\nEND}\n"
          "object=AfterEnd\n");
    std::vector<std::string> names;
    for (const auto& o : f.world.Objects) names.push_back(o.Name);
    EXPECT_EQ(names, (std::vector<std::string>{"Kept", "AlsoKept", ""}));
    EXPECT_TRUE(f.log.lines.empty());
    // Map objects are not instances and are never placed.
    const auto& o = f.world.Objects[0];
    EXPECT_FALSE(o.IsInstance);
    EXPECT_EQ(o.Scale, Vec3(0, 0, 0));
    EXPECT_TRUE(o.Visible);
    // PlaceObject refuses a map object and an index past the end alike.
    EXPECT_FALSE(f.world.PlaceObject(0));
    EXPECT_FALSE(f.world.PlaceObject(7));
}

TEST(WorldParse, VectorLinesReadOnlyTerminatedItems) {
    // An item counts only when a ';' follows it, so the unterminated (100000,0,0) in the first
    // case is dropped. An item that fails still adds a zero vertex, ends the line and logs one
    // error of each kind. An empty value adds nothing, but "vector=;" adds a zero vertex and logs
    // an error.
    struct Case {
        const char* line;
        std::vector<Vec3> vertices;
        int errors;
    } cases[] = {
        {"vector=(0,0,0);(100000,0,0)", {{0, 0, 0}}, 0},
        {"vector=(0,0,0);(100000,200000,300000);", {{0, 0, 0}, {1, 2, 3}}, 0},
        // the vertex whose text fails stays as zero; the line ends there
        {"vector=(100000,0,0);(1,x,0);(200000,0,0);", {{1, 0, 0}, {0, 0, 0}}, 1},
        {"vector=(99999999999999999999,0,0);", {{0, 0, 0}}, 1},
        {"vector=;", {{0, 0, 0}}, 1},
        {"vector=", {}, 0},
    };
    for (const auto& c : cases) {
        WorldFixture f;
        f.Map(Section(std::string("object=A\n") + c.line + "\n"));
        ASSERT_EQ(f.world.Count(), 1);
        const auto& o = f.world.Objects[0];
        EXPECT_EQ(o.Vertices, c.vertices) << c.line;
        // ModelVertices and Wave grow together with Vertices, one entry per vertex.
        EXPECT_EQ(o.ModelVertices.size(), c.vertices.size());
        EXPECT_EQ(o.Wave.size(), c.vertices.size());
        EXPECT_EQ(f.Errors(kInvalid), c.errors) << c.line;
        // The second error line names the key that failed.
        EXPECT_EQ(f.Errors("ERROR LOADING MAP. Error on : vector"), c.errors) << c.line;
    }
}

TEST(WorldParse, PolygonItems) {
    struct Corner {
        int index;
        float tu, tv;
    };
    // Defaults are cull 3, no alpha, TextureId 0 and no texture name. A texture= item, with its
    // key in any case, keeps the name and sets TextureId to -1. Of the cull values tried, 1 and 2
    // are taken, while 5 and 0 leave the value already there. alpha follows its last item, so a
    // later alpha=yes clears an earlier true.
    struct Case {
        const char* line;
        int cull;
        bool alpha;
        int textureId;
        const char* texture;
        std::vector<Corner> corners;
        int errors;
    } cases[] = {
        {"polygon=texture=\\Textures\\Floor.jpg;cull=1;V1(0,0);V3(100000,0);V2(0,100000);"
         "V4(100000,100000);",
         1, false, -1, "\\Textures\\Floor.jpg", {{1, 0, 0}, {3, 1, 0}, {2, 0, 1}, {4, 1, 1}}, 0},
        {"polygon=cull=5;V1(0,0);", 3, false, 0, "", {{1, 0, 0}}, 0},
        {"polygon=cull=2;cull=0;", 2, false, 0, "", {}, 0},
        {"polygon=alpha=TRUE;", 3, true, 0, "", {}, 0},
        {"polygon=alpha=true;alpha=yes;", 3, false, 0, "", {}, 0},
        {"polygon=TEXTURE=\\a.jpg;", 3, false, -1, "\\a.jpg", {}, 0},
        {"polygon=v1(0,0);V2(0,0);", 3, false, 0, "", {{2, 0, 0}}, 0},
        {"polygon=V1;V2(0,0);V1(0,0)=x;", 3, false, 0, "", {{2, 0, 0}}, 0},
        {"polygon=V1(0,0);V2(0,0)", 3, false, 0, "", {{1, 0, 0}}, 0},
        // an empty tu keeps the one read last on the line
        {"polygon=V1(100000,0);V2(,50000);", 3, false, 0, "", {{1, 1, 0}, {2, 1, 0.5f}}, 0},
        {"polygon=V1(0,0);Vx(0,0);V3(0,0);", 3, false, 0, "", {{1, 0, 0}}, 1},
        {"polygon=V1(0,0);V2(0,0;V3(0,0);", 3, false, 0, "", {{1, 0, 0}}, 1},
        {"polygon=cull=abc;V1(0,0);", 3, false, 0, "", {}, 1},
        {"polygon=cull=99999999999;", 3, false, 0, "", {}, 1},
        {"polygon=V12(0,0);", 3, false, 0, "", {{12, 0, 0}}, 0},
        {"polygon=", 3, false, 0, "", {}, 0},
    };
    // A corner counts only with an upper-case V, parentheses and a closing ';'. It keeps the
    // number after V as Index, even with no vertex behind it, as V12 shows. An item that does not
    // convert logs one error and ends the line; cull=abc drops the V1 after it. An empty tu reuses
    // the last tu read.
    for (const auto& c : cases) {
        WorldFixture f;
        f.Map(Section(std::string("object=A\n") + c.line + "\n"));
        ASSERT_EQ(f.world.Objects[0].Polygons.size(), 1u) << c.line;
        const auto& p = f.world.Objects[0].Polygons[0];
        EXPECT_EQ(p.Cull, c.cull) << c.line;
        EXPECT_EQ(p.Alpha, c.alpha) << c.line;
        EXPECT_EQ(p.TextureId, c.textureId) << c.line;
        EXPECT_EQ(p.TextureName, c.texture) << c.line;
        EXPECT_FALSE(p.FullBright);
        ASSERT_EQ(p.VertexRefs.size(), c.corners.size()) << c.line;
        for (size_t i = 0; i < c.corners.size(); ++i) {
            EXPECT_EQ(p.VertexRefs[i].Index, c.corners[i].index) << c.line;
            EXPECT_FLOAT_EQ(p.VertexRefs[i].tu, c.corners[i].tu) << c.line;
            EXPECT_FLOAT_EQ(p.VertexRefs[i].tv, c.corners[i].tv) << c.line;
        }
        EXPECT_EQ(f.Errors(kInvalid), c.errors) << c.line;
    }
}

TEST(WorldParse, LinesWithoutACurrentObjectAreSkipped) {
    WorldFixture f;
    // The three lines before object=A and the Vector line before object=B have no object, so four
    // kNoObject errors are logged. A new section starts with no object even though A came before
    // it.
    f.Map("{?WORLD\nvector=(0,0,0);\npolygon=V0(0,0);\nanimations=wave=(100000,100000);\n"
          "object=A\nvector=(0,0,0);\nEND}\n"
          "{?WORLD\nVector=(100000,0,0);\nobject=B\nEND}\n");
    ASSERT_EQ(f.world.Count(), 2);
    EXPECT_EQ(f.world.Objects[0].Vertices.size(), 1u);
    EXPECT_TRUE(f.world.Objects[0].Polygons.empty());
    // The animations line came before A, so it set no wave on A.
    EXPECT_FALSE(f.world.Objects[0].WaveOn);
    EXPECT_TRUE(f.world.Objects[1].Vertices.empty());
    EXPECT_EQ(f.Errors(kNoObject), 4);
    EXPECT_EQ(f.Errors("ERROR LOADING MAP. Error on : Vector"), 1);
}

TEST(WorldParse, WaveDrawsRatesForEveryVertexButThePivot) {
    WorldFixture f;
    // Wave=(300000,5000) is read as 3.0 and 0.05 into Wave[0], the pivot's slot. The unknown foo
    // item is passed over, and WaveFlags becomes 1 for this five-vertex object.
    f.Map(Section("object=A\nvector=(0,0,0);(100000,0,0);(0,100000,0);(0,0,100000);(1,1,1);\n"
                  "animations=foo=1;Wave=(300000,5000);\n"));
    const auto& o = f.world.Objects[0];
    EXPECT_TRUE(o.WaveOn);
    EXPECT_EQ(o.WaveFlags, 1);
    EXPECT_FLOAT_EQ(o.Wave[0].x, 3.0f);
    EXPECT_FLOAT_EQ(o.Wave[0].y, 0.05f);
    bool anyNonZero = false;
    // Every vertex after the pivot gets per-axis rates in [0, 3.0) in steps of 0.01, and at least
    // one of them is non-zero.
    for (size_t k = 1; k < o.Wave.size(); ++k)
        for (float r : {o.Wave[k].x, o.Wave[k].y, o.Wave[k].z}) {
            EXPECT_GE(r, 0.0f);
            EXPECT_LT(r, 3.0f);
            EXPECT_NEAR(r * 100, std::round(r * 100), 1e-3);
            anyNonZero |= r != 0;
        }
    EXPECT_TRUE(anyNonZero);

    // Update adds to Time: 250 + 250 = 500.
    f.world.Update(250);
    f.world.Update(250);
    EXPECT_FLOAT_EQ(f.world.Time, 500);
    EXPECT_EQ(o.ModelVertices[0], Vec3(0, 0, 0));  // the pivot never sways
    for (size_t k = 1; k < o.Vertices.size(); ++k) {
        // A swaying coordinate is its rest value plus sin(Time × rate / 100) × 0.05; for a rate of
        // 1.5 at Time 500 that is sin(7.5) × 0.05 ≈ 0.047.
        EXPECT_NEAR(o.ModelVertices[k].x, o.Vertices[k].x + std::sin(500 * o.Wave[k].x / 100) * 0.05, 1e-6);
        EXPECT_NEAR(o.ModelVertices[k].z, o.Vertices[k].z + std::sin(500 * o.Wave[k].z / 100) * 0.05, 1e-6);
    }
}

TEST(WorldParse, WavesOnSmallObjectsMoveNothing) {
    WorldFixture f;
    f.Map(Section("object=None\nanimations=wave=(300000,5000);\n"
                  "object=One\nvector=(100000,0,0);\nanimations=wave=(300000,5000);\n"
                  "object=EmptyRate\nvector=(0,0,0);(0,0,0);\nanimations=wave=(,5000);\n"));
    const auto& none = f.world.Objects[0];
    EXPECT_FALSE(none.WaveOn);  // nowhere to keep a wave without vertices
    const auto& one = f.world.Objects[1];
    EXPECT_TRUE(one.WaveOn);
    // With one vertex the wave is on but WaveFlags stays 0, and the only vertex, the pivot, does
    // not move.
    EXPECT_EQ(one.WaveFlags, 0);
    // An empty first wave number leaves the rates of vertex 1 at zero.
    EXPECT_EQ(f.world.Objects[2].Wave[1], Vec3(0, 0, 0));
    f.world.Update(100);
    EXPECT_EQ(one.ModelVertices[0], Vec3(0, 0, 0));
    f.world.SetWave(99, 1, 1);  // no such object
}

// LoadMesh must skip the mesh's WORLD section and take Rock, with four unit vertices and one
// textured triangle, from its OBJECT section.
struct MeshFixture : WorldFixture {
    MeshFixture() {
        folder.Write("Objects/Rock.mesh",
                     "{?WORLD\nobject=NotMe\nEND}\n"
                     "{?OBJECT\nobject=Rock\n"
                     "vector=(0,0,0);(100000,0,0);(0,100000,0);(0,0,100000);\n"
                     "polygon=texture=\\Own.jpg;V1(0,0);V2(0,100000);V3(100000,0);\nEND}\n");
    }
};

TEST(WorldMesh, LoadMeshPlacesTheInstance) {
    MeshFixture f;
    // The path finds Objects/Rock.mesh despite its different case and is kept as written in
    // MeshName. The texture item replaces the mesh polygon's own texture;
    // Scale(200000,100000,100000) gives (2, 1, 1) and Pos(1000000,0,-500000) gives (10, 0, -5).
    int i = f.world.LoadMesh(
        "\\objects\\ROCK.mesh;texture=\\Textures\\Rock.jpg;Scale(200000,100000,100000);"
        "Rotation(0,0,0);Pos(1000000,0,-500000);");
    ASSERT_EQ(i, 0);
    ASSERT_EQ(f.world.Count(), 1);
    const auto& o = f.world.Objects[0];
    EXPECT_EQ(o.Name, "Rock");
    EXPECT_TRUE(o.IsInstance);
    EXPECT_FALSE(o.WaveOn);
    EXPECT_EQ(o.MeshName, "\\objects\\ROCK.mesh");
    EXPECT_EQ(o.TextureName, "\\Textures\\Rock.jpg");
    EXPECT_EQ(o.Polygons[0].TextureName, "\\Textures\\Rock.jpg");
    EXPECT_EQ(o.Scale, Vec3(2, 1, 1));
    EXPECT_EQ(o.Position, Vec3(10, 0, -5));
    EXPECT_EQ(o.ModelVertices, (std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    // With no rotation each vertex is model × scale + position: (1, 0, 0) becomes (2, 0, 0) + (10,
    // 0, -5) = (12, 0, -5).
    EXPECT_EQ(o.Vertices, (std::vector<Vec3>{{10, 0, -5}, {12, 0, -5}, {10, 1, -5}, {10, 0, -4}}));
    EXPECT_TRUE(f.log.lines.empty());
}

TEST(WorldMesh, PlaceObjectTurnsAboutThePivot) {
    MeshFixture f;
    int i = f.world.LoadMesh("\\Objects\\Rock.mesh;\\Textures\\Default.jpg;Scale(10000,10000,10000);"
                             "Rotation(0,0,0);Pos(0,0,0);");
    ASSERT_EQ(i, 0);
    auto& o = f.world.Objects[0];
    EXPECT_EQ(o.TextureName, "");  // the game's own mesh line names no texture
    o.Scale = Vec3(1, 1, 1);
    // A turn of π about z takes (1, 2, 3) to about (-1, -2, 3), and adding Position (5, 6, 7)
    // gives (4, 4, 10).
    o.Rotation = Vec3(0, 0, 3.1415927f);
    o.Position = Vec3(5, 6, 7);
    o.ModelVertices[1] = Vec3(1, 2, 3);
    ASSERT_TRUE(f.world.PlaceObject(i));
    // The pivot at the origin lands exactly on Position.
    EXPECT_EQ(o.Vertices[0], Vec3(5, 6, 7));
    EXPECT_NEAR(o.Vertices[1].x, 4, 1e-5);
    EXPECT_NEAR(o.Vertices[1].y, 4, 1e-5);
    EXPECT_NEAR(o.Vertices[1].z, 10, 1e-5);
    // An instance never sways, even after a wave was set on it.
    f.world.SetWave(i, 3, 1);
    EXPECT_TRUE(o.WaveOn);
    f.world.PlaceObject(i);
    EXPECT_FALSE(o.WaveOn);
}

TEST(WorldMesh, RefusedMeshesAddNothing) {
    MeshFixture f;
    f.folder.Write("Objects/Empty.mesh", "{?OBJECT\nvector=(0,0,0);\nEND}\n");
    f.folder.Write("Objects/Two.mesh", "{?OBJECT\nobject=A\nEND}\n{?OBJECT\nobject=B\nEND}\n");
    f.world.AddObject();
    const std::string tail = ";t=\\x.jpg;Scale(1,1,1);Rotation(0,0,0);Pos(0,0,0);";
    // Each refused mesh returns -1 and adds nothing: a missing file, which logs "Mesh not found",
    // a mesh with no object= line, one with two OBJECT sections, a path that climbs out with "..",
    // and a folder.
    EXPECT_EQ(f.world.LoadMesh("\\Objects\\Missing.mesh" + tail), -1);
    EXPECT_EQ(f.log.lines.back(), "Mesh not found: \\Objects\\Missing.mesh");
    EXPECT_EQ(f.world.LoadMesh("\\Objects\\Empty.mesh" + tail), -1);
    EXPECT_EQ(f.world.LoadMesh("\\Objects\\Two.mesh" + tail), -1);
    EXPECT_EQ(f.world.LoadMesh("\\..\\Objects\\Rock.mesh" + tail), -1);
    EXPECT_EQ(f.world.LoadMesh("\\Objects" + tail), -1);  // a folder
    // Only the object from AddObject is left, still without vertices.
    EXPECT_EQ(f.world.Count(), 1);
    EXPECT_EQ(f.world.Objects[0].Vertices.size(), 0u);
    // A placement that does not convert is an error of the mesh line itself.
    EXPECT_THROW(f.world.LoadMesh("\\Objects\\Rock.mesh;t;Scale(1,x,1);Rotation(0,0,0);Pos(0,0,0);"),
                 ConversionError);
}

TEST(WorldMesh, MeshLinesInAMap) {
    MeshFixture f;
    // Of the three mesh lines only the first loads. The placement that makes LoadMesh throw is
    // logged here as an invalid line naming the mesh key, and the third names a missing file.
    f.Map(Section("object=Floor\n"
                  "mesh=\\Objects\\Rock.mesh;texture=\\T.jpg;Scale(100000,100000,100000);"
                  "Rotation(0,0,0);Pos(0,0,0);\n"
                  "vector=(0,0,0);\n"
                  "mesh=\\Objects\\Rock.mesh;t;Scale(1,x,1);Rotation(0,0,0);Pos(0,0,0);\n"
                  "Mesh=\\Objects\\Gone.mesh;t;Scale(1,1,1);Rotation(0,0,0);Pos(0,0,0);\n"));
    ASSERT_EQ(f.world.Count(), 2);
    // The vector line still belongs to the section's object, not to the mesh instance.
    EXPECT_EQ(f.world.Objects[0].Vertices.size(), 1u);
    EXPECT_EQ(f.world.Objects[1].Vertices.size(), 4u);
    EXPECT_EQ(f.Errors(kInvalid), 1);
    EXPECT_EQ(f.Errors("ERROR LOADING MAP. Error on : mesh"), 1);
    EXPECT_EQ(f.Errors("Mesh not found: \\Objects\\Gone.mesh"), 1);
}

TEST(WorldMesh, AMeshThatNamesItselfEnds) {
    WorldFixture f;
    f.folder.Write("Objects/Self.mesh",
                   "{?OBJECT\nobject=A\nmesh=\\Objects\\Self.mesh;t;Scale(1,1,1);Rotation(0,0,0);"
                   "Pos(0,0,0);\nEND}\n");
    // A mesh that loads itself still returns 0 and adds more than one object, so the nested
    // loading ends rather than recursing forever.
    EXPECT_EQ(f.world.LoadMesh("\\Objects\\Self.mesh;t;Scale(1,1,1);Rotation(0,0,0);Pos(0,0,0);"), 0);
    EXPECT_GT(f.world.Count(), 1);
}

TEST(WorldList, AddAndDeleteKeepTheArraysTogether) {
    WorldFixture f;
    // Object b gets two vertices and one polygon; c is named so its new index can be checked after
    // the delete.
    int a = f.world.AddObject(), b = f.world.AddObject(), c = f.world.AddObject();
    EXPECT_EQ(f.world.AddVertex(b), 0);
    EXPECT_EQ(f.world.AddVertex(b), 1);
    EXPECT_EQ(f.world.AddPolygon(b), 0);
    TVorak3D_World::AddVertexRef(f.world.Objects[size_t(b)].Polygons[0], 1, 0.5f, 0.25f);
    f.world.Objects[size_t(c)].Name = "C";
    // Deleting a moves b to index 0 with its vertices, its polygon (default cull 3) and its
    // corner, and moves c to index 1.
    f.world.DeleteObject(a);
    f.world.DeleteObject(5);  // no such object: nothing happens
    ASSERT_EQ(f.world.Count(), 2);
    EXPECT_EQ(f.world.Objects[0].Vertices.size(), 2u);
    EXPECT_EQ(f.world.Objects[0].Polygons[0].Cull, 3);
    EXPECT_EQ(f.world.Objects[0].Polygons[0].VertexRefs[0].tv, 0.25f);
    EXPECT_EQ(f.world.Objects[1].Name, "C");
    // AddVertex on an object that does not exist returns -1.
    EXPECT_EQ(f.world.AddVertex(9), -1);
    f.world.Clear();
    EXPECT_EQ(f.world.Count(), 0);
}

// Parses the text in a fresh world and writes the log lines and the DumpWorld text into one
// string, so two inputs match only if they load the same world and log the same errors.
std::string DumpOf(const std::string& text) {
    MemoryLog log;
    Random random(1);
    TVorak3D_World w(log, random, "/nonexistent");
    w.Parse(text, WorldSection::World);
    std::ostringstream out;
    for (const auto& l : log.lines) out << "log: " << l << "\n";
    DumpWorld(w, out);
    return out.str();
}

TEST(WorldParse, AnyLineBreakLoadsTheSameWorld) {
    const std::string lf =
        "{?WORLD\nobject=Floor\nvector=(0,0,0);(0,-100000,100000);(0,100000,100000);\n"
        "polygon=texture=\\Textures\\Floor.jpg;cull=1;V1(0,0);V2(100000,0);\n"
        "vector=(1,x,0);\nEND}\n";
    // Replaces every '\n' in the text with the given line break.
    auto with = [&](const std::string& brk) {
        std::string s;
        for (char c : lf) s += c == '\n' ? brk : std::string(1, c);
        return s;
    };
    const std::string expected = DumpOf(lf);
    // Checks that vertex 2 appears in the dump, so the comparisons below are not between two empty
    // dumps.
    EXPECT_NE(expected.find("vertex 2 0.00000 1.00000 1.00000"), std::string::npos);
    // CRLF and a lone CR must load the same world as LF.
    EXPECT_EQ(DumpOf(with("\r\n")), expected);
    EXPECT_EQ(DumpOf(with("\r")), expected);
}

TEST(WorldParse, BadInputIsLoggedAndSkipped) {
    std::string garbage;
    uint64_t x = 12345;
    // Pseudo-random bytes from a fixed 64-bit multiply-add step, the same on every run, with
    // section markers and unfinished polygon lines mixed in.
    for (int i = 0; i < 200000; ++i) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        garbage += char(x >> 56);
        if (i % 5000 == 0) garbage += "\n{?WORLD\n";
        if (i % 7000 == 0) garbage += "\nobject=G\npolygon=V";
    }
    // A 10 MiB line with no '=' and a 10 MiB number inside a vector item.
    const std::string longLine(10 * 1024 * 1024, 'x');
    const std::string longNumber = "vector=(" + std::string(10 * 1024 * 1024, '9') + ",0,0);";
    // The inputs are: empty text, the random bytes, the long lines, overflowing numbers with
    // negative and huge corner indexes, and embedded NUL bytes, which the explicit length of 19
    // keeps in the string.
    const std::string texts[] = {
        "",
        garbage,
        Section("object=A\n" + longLine + "\n" + longNumber + "\nvector=(100000,0,0);\n"),
        Section("object=A\nvector=(-99999999999999999999999,0,0);(18446744073709551616,0,0);\n"
                "polygon=V99999999999999999999(0,0);V-1(0,0);V2147483647(0,0);\n"),
        std::string("{?WORLD\n\0object=A\n", 19) + "END}",
    };
    // Every text must parse, update and place without crashing; only the long-line text is checked
    // for content.
    for (const auto& t : texts) {
        WorldFixture f;
        f.Map(t);
        f.world.Update(16);
        for (size_t i = 0; i < f.world.Objects.size(); ++i) f.world.PlaceObject(int(i));
    }
    WorldFixture f;
    f.Map(texts[2]);
    ASSERT_EQ(f.world.Count(), 1);
    // The huge number logs one kInvalid error and leaves a zero vertex, the next vector line still
    // adds (1, 0, 0), and the long line with no '=' is skipped without an error.
    EXPECT_EQ(f.world.Objects[0].Vertices, (std::vector<Vec3>{{0, 0, 0}, {1, 0, 0}}));
    EXPECT_EQ(f.Errors(kInvalid), 1);
}

}  // namespace
}  // namespace dl2
