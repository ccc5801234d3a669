// The shared helpers of the game state: plane angles, object lookup, cloning and the enemy list.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/Textures.h"
#include "engine/World.h"
#include "game/objects/Enemeys.h"
#include "tests/shell/ShellFixture.h"

namespace dl2::shelltest {
namespace {

// Single-precision pi serves as an input angle and as an expected heading; the tolerances below
// absorb its rounding.
constexpr float kPi = 3.1415927f;

// Headings run from 0 up to 2π and go from the second point to the first. The offset (a1-a2,
// b1-b2) points along +b at 0 and along +a at π/2, so (5,5) seen from (4,4) gives π/4, and (0,0)
// from (0,2), an offset of (0,-2), gives π. Equal points give 0.
TEST(PlaneHelpers, HeadingBetween) {
    struct Case {
        float a1, b1, a2, b2, expected;
    } cases[] = {
        {0, 0, 0, 0, 0},          {1, 0, 0, 0, kPi / 2},     {0, -1, 0, 0, kPi},
        {-1, 0, 0, 0, 3 * kPi / 2}, {-1, 1, 0, 0, 7 * kPi / 4}, {0, 1, 0, 0, 0},
        {5, 5, 4, 4, kPi / 4},    {0, 0, 0, 2, kPi},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(TMainForm::HeadingBetween(c.a1, c.b1, c.a2, c.b2), c.expected, 1e-6)
            << c.a1 << "," << c.b1;
}

TEST(PlaneHelpers, WrapAndTurn) {
    const float ref = 1.0f;
    // WrapAngle keeps its result within π of the reference. ref+π stays as it is, while ref-π is
    // moved up by 2π onto ref+π.
    EXPECT_FLOAT_EQ(TMainForm::WrapAngle(ref + kPi, ref), ref + kPi);
    EXPECT_FLOAT_EQ(TMainForm::WrapAngle(ref - kPi, ref), ref + kPi);
    EXPECT_NEAR(TMainForm::WrapAngle(7 * kPi, 0), kPi, 1e-5);
    // TurnTowards stops on the target instead of overshooting when the step is larger than the
    // gap.
    EXPECT_FLOAT_EQ(TMainForm::TurnTowards(0.1f, 0.0f, 0.5f), 0.0f);
    // 6.2 and 0.1 are about 0.18 apart across zero, so the turn goes through 2π. 6.2 wraps to
    // about -0.083, and one step of 0.05 brings it to about -0.033.
    EXPECT_NEAR(TMainForm::TurnTowards(6.2f, 0.1f, 0.05f), 6.2f - 2 * kPi + 0.05f, 1e-5);
    EXPECT_FLOAT_EQ(TMainForm::TurnTowards(0.3f, 0.3f, 0.1f), 0.3f);
    // Absurd angles end the loops instead of hanging the frame.
    EXPECT_TRUE(std::isnan(TMainForm::WrapAngle(NAN, 0)));
    EXPECT_LE(std::fabs(TMainForm::WrapAngle(1e30f, 0)), kPi + 1e-3);
    // The points (3,0) and (0,4) form a 3-4-5 triangle. CosScaled and SinScaled multiply the
    // cosine or sine of the angle by their second argument.
    EXPECT_FLOAT_EQ(TMainForm::Distance2D(3, 0, 0, 4), 5);
    EXPECT_FLOAT_EQ(TMainForm::CosScaled(0, 7), 7);
    EXPECT_NEAR(TMainForm::SinScaled(kPi / 2, 7), 7, 1e-6);
}

// The data folder holds only one mesh and one bitmap, enough for template loading and a textured
// clone. dir is declared before game, so the game is destroyed before its folder is removed.
struct WorldGame {
    TempFolder dir;
    std::unique_ptr<ShellGame> game;
    WorldGame() {
        dir.Write("Objects/Rock.mesh", PyramidMesh());
        dir.Write("Textures/Rock.dib", TinyBitmap());
        game = std::make_unique<ShellGame>(dir.Path());
    }
    TMainForm& Form() { return game->form; }
    TVorak3D_World& World() { return *game->form.Engine->World; }
};

TEST(GameState, FindObjectTakesTheFirstExactName) {
    WorldGame g;
    auto& w = g.World();
    // Two objects named "A" and one named "" show that lookup is exact and case-sensitive, returns
    // the lowest index among duplicates, and treats the empty name like any other.
    for (const char* n : {"A", "", "a", "A"}) w.Objects[w.AddObject()].Name = n;
    EXPECT_EQ(g.Form().FindObject("A"), 0);
    EXPECT_EQ(g.Form().FindObject(""), 1);
    EXPECT_EQ(g.Form().FindObject("a"), 2);
    EXPECT_EQ(g.Form().FindObject("B"), -1);
}

TEST(GameState, CloneCopiesShapeAndGetsAUniqueName) {
    WorldGame g;
    const int tmpl = g.Form().LoadTemplateMesh("\\Objects\\Rock.mesh");
    ASSERT_GE(tmpl, 0);
    // Flagging the template's first polygon as alpha lets the test see that per-polygon flags
    // reach the clone.
    g.World().Objects[tmpl].Polygons[0].Alpha = true;
    std::string a, b;
    g.Form().CloneObject(tmpl, "\\Textures\\Rock.dib", "Enemy", a);
    g.Form().CloneObject(tmpl, "\\Textures\\Missing.jpg", "Enemy", b);
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    EXPECT_NE(a, b);
    EXPECT_EQ(a.rfind("Enemy", 0), 0u);
    const auto& src = g.World().Objects[tmpl];
    const auto& ca = g.World().Objects[g.Form().FindObject(a)];
    const auto& cb = g.World().Objects[g.Form().FindObject(b)];
    EXPECT_EQ(ca.ModelVertices, src.ModelVertices);
    ASSERT_EQ(ca.Polygons.size(), src.Polygons.size());
    EXPECT_TRUE(ca.Polygons[0].Alpha);
    EXPECT_EQ(ca.Polygons[1].VertexRefs.size(), src.Polygons[1].VertexRefs.size());
    EXPECT_GE(ca.Polygons[0].TextureId, 0);
    EXPECT_EQ(cb.Polygons[0].TextureId, -999);  // a missing texture still makes the clone
    EXPECT_EQ(ca.TextureName, "\\Textures\\Rock.dib");
    EXPECT_TRUE(ca.IsInstance);

    std::string none = "untouched";
    // A negative template index makes no clone and leaves the output name as it was.
    g.Form().CloneObject(-1, "\\Textures\\Rock.dib", "Enemy", none);
    EXPECT_EQ(none, "untouched");

    // The pyramid's first vertex is its pivot at the origin. Placed at (0,10,20) with no rotation
    // and unit scale, that vertex lands exactly on (0,10,20).
    g.Form().PositionObject(a, Vec3(0, 10, 20), Vec3(), Vec3(1, 1, 1));
    const auto& placed = g.World().Objects[g.Form().FindObject(a)];
    EXPECT_EQ(placed.Vertices[0], Vec3(0, 10, 20));
    g.Form().PositionObject("nobody", Vec3(1, 1, 1), Vec3(), Vec3(1, 1, 1));  // nothing happens
}

TEST(GameState, EnemyListAddsAndRemoves) {
    WorldGame g;
    const int tmpl = g.Form().LoadTemplateMesh("\\Objects\\Rock.mesh");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g.Form().SpawnEnemy("\\Textures\\Rock.dib", tmpl, 1), i);
    const std::string first = g.Form().Enemies[0]->ObjectName;
    const std::string last = g.Form().Enemies[2]->ObjectName;
    // Removing an enemy also deletes its world object, so its name no longer resolves.
    g.Form().RemoveEnemy(2);
    EXPECT_EQ(g.Form().Enemies.size(), 2u);
    EXPECT_LT(g.Form().FindObject(last), 0);
    // Its world object already gone: the entry still leaves the list.
    g.World().DeleteObject(g.Form().FindObject(first));
    g.Form().RemoveEnemy(0);
    ASSERT_EQ(g.Form().Enemies.size(), 1u);
    g.Form().RemoveEnemy(5);  // out of range: nothing
    EXPECT_EQ(g.Form().Enemies.size(), 1u);
}

TEST(GameState, TemplateMeshesAndCamera) {
    WorldGame g;
    EXPECT_EQ(g.Form().LoadTemplateMesh("\\Objects\\Nope.mesh"), -1);
    EXPECT_TRUE(g.game->Logged("Unable to find MESH: \\Objects\\Nope.mesh"));
    const int t = g.Form().LoadTemplateMesh("\\Objects\\Rock.mesh");
    EXPECT_EQ(g.World().Objects[t].Position, Vec3(0, 100000, 100000));
    // Without -dev the log is not verbose, so detail lines such as this one are not kept.
    EXPECT_FALSE(g.game->Logged("Mesh loaded: \\Objects\\Rock.mesh"));  // detail line

    g.Form().Engine->CameraPos = Vec3(1, 2, 3);
    g.Form().Engine->CameraYaw = 1;
    // ResetCamera overwrites both the position and the yaw set just above.
    g.Form().ResetCamera();
    EXPECT_EQ(g.Form().Engine->CameraPos, Vec3(500, 0, 0));
    EXPECT_FLOAT_EQ(g.Form().Engine->CameraYaw, 0);
}

}  // namespace
}  // namespace dl2::shelltest
