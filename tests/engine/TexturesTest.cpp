/*
 * Tests the texture list against pictures written into a temporary folder, with a recording
 * surface for device calls and an in-memory log for messages. LoadTexture maps a case-insensitive
 * name to a numeric id, decodes the file once and creates one device texture, and logs each
 * outcome. SelectTexture is checked for sending device calls only when the selection changes.
 * Broken files of every kind must count as missing, and DecodeDib is checked on paletted, 24-bit
 * and 32-bit bitmaps in both row orders.
 */
#include <gtest/gtest.h>

#include "engine/Textures.h"
#include "platform/RecordingDevice.h"
#include "tests/engine/PictureFiles.h"
#include "tests/engine/TempFolder.h"

namespace dl2 {
namespace {

using test::TempFolder;

// Each test gets a fresh folder holding two solid JPEGs, an 8x8 red one and a 4x4 blue one; the
// texture list is built last, so it starts after the surface and log it uses.
struct TextureFixture {
    TextureFixture() {
        folder.Write("Textures/Red.jpg", test::SolidJpeg(8, 8, 255, 0, 0));
        folder.Write("Textures/Blue.jpg", test::SolidJpeg(4, 4, 0, 0, 255));
    }
    TempFolder folder;
    RecordingSurface surface;
    MemoryLog log;
    TVorak3D_Textures textures{surface, log};
    RecordingDevice& dev() { return surface.device; }
};

TEST(Textures, IdsNamesAndLogLines) {
    TextureFixture f;
    EXPECT_EQ(f.log.lines, (std::vector<std::string>{"TDXImageList created"}));
    EXPECT_EQ(f.textures.Current, -1);
    EXPECT_EQ(f.textures.LoadTexture(f.folder.path, "\\Textures\\Red.jpg"), 0);
    // The name match ignores case, so this returns the existing id and the device still sees one
    // texture created.
    EXPECT_EQ(f.textures.LoadTexture(f.folder.path, "\\TEXTURES\\red.JPG"), 0);  // read once
    EXPECT_EQ(f.textures.LoadTexture(f.folder.path, "\\Textures\\Blue.jpg"), 1);
    // A missing file gives -999, and asking again logs nothing new, as the expected log lines
    // show. FindTexture reports a missing name as -1 instead.
    EXPECT_EQ(f.textures.LoadTexture(f.folder.path, "\\Textures\\None.jpg"), -999);
    EXPECT_EQ(f.textures.LoadTexture(f.folder.path, "\\Textures\\None.jpg"), -999);
    EXPECT_EQ(f.textures.LoadTexture(f.folder.path, ""), -999);
    EXPECT_EQ(f.dev().Count(DeviceOp::CreateTexture), 2u);
    EXPECT_EQ(f.textures.FindTexture("\\textures\\BLUE.jpg"), 1);
    EXPECT_EQ(f.textures.FindTexture("\\Textures\\None.jpg"), -1);
    EXPECT_EQ(f.log.lines, (std::vector<std::string>{
                               "TDXImageList created", "Texture loaded (0) : \\Textures\\Red.jpg",
                               "Texture loaded (1) : \\Textures\\Blue.jpg",
                               "Unable to find texture : \\Textures\\None.jpg",
                               "Unable to find texture : "}))
        << "a missing picture is looked for once";
    // The decoded picture reaches the device top row first, as RGBA.
    const auto& tex = f.dev().liveTextures.at(f.textures.TextureList[0]);
    ASSERT_EQ(tex.width, 8);
    // The JPEG decoder can shift colours slightly, so red and blue are allowed a margin of 3,
    // while alpha is always 255.
    EXPECT_NEAR(tex.rgba[0], 255, 3);
    EXPECT_NEAR(tex.rgba[2], 0, 3);
    EXPECT_EQ(tex.rgba[3], 255);

    f.textures.UnloadAll();
    EXPECT_EQ(f.log.lines.back(), "All Texture unloaded");
    EXPECT_TRUE(f.dev().liveTextures.empty());
    EXPECT_EQ(f.textures.Count(), 0);
    // After UnloadAll the ids start again at 0.
    EXPECT_EQ(f.textures.LoadTexture(f.folder.path, "\\Textures\\Blue.jpg"), 0);
}

TEST(Textures, LastOfEqualNamesWins) {
    TextureFixture f;
    // The lists are filled by hand with placeholder handles and emptied again before the fixture
    // is destroyed.
    f.textures.ImageList = {{"\\A.jpg", 1, 1}, {"\\a.JPG", 1, 1}, {"\\B.jpg", 1, 1}};
    f.textures.TextureList = {0, 0, 0};
    // Two names match when case is ignored; the later entry, index 1, is the one returned.
    EXPECT_EQ(f.textures.FindTexture("\\A.JPG"), 1);
    f.textures.ImageList.clear();
    f.textures.TextureList.clear();
}

TEST(Textures, SelectBindsOnlyOnChange) {
    TextureFixture f;
    const int red = f.textures.LoadTexture(f.folder.path, "\\Textures\\Red.jpg");
    // Loading itself sends device calls, so the record is cleared to count only what each
    // selection sends.
    f.dev().ClearRecord();
    struct Step {
        int id;
        bool sends;
        TextureHandle bound;
        int current;
    } steps[] = {
        {red, true, f.textures.TextureList[0], red},
        {red, false, f.textures.TextureList[0], red},
        {-999, true, 0, -1},
        {-999, true, 0, -1},  // -999 is not -1, so it is sent again
        {-1, false, 0, -1},
        {5, true, 0, -1},  // out of range draws untextured; only -1 itself is "no change"
        {red, true, f.textures.TextureList[0], red},
        {5, true, 0, -1},
    };
    // Every send is the same pair: disable colour on stage 1, then bind stage 0; an id with no
    // texture binds handle 0 and leaves Current at -1.
    for (const auto& s : steps) {
        f.dev().ClearRecord();
        f.textures.SelectTexture(s.id);
        EXPECT_EQ(f.textures.Current, s.current) << s.id;
        if (s.sends) {
            ASSERT_EQ(f.dev().calls.size(), 2u) << s.id;
            EXPECT_EQ(f.dev().calls[0].op, DeviceOp::SetTextureStageState);
            EXPECT_EQ(f.dev().calls[0].a, 1u);
            EXPECT_EQ(f.dev().calls[0].b, uint32_t(D3DTSS_COLOROP));
            EXPECT_EQ(f.dev().calls[0].c, uint32_t(D3DTOP_DISABLE));
            EXPECT_EQ(f.dev().calls[1].op, DeviceOp::SetTexture);
            EXPECT_EQ(f.dev().textures[0], s.bound);
        } else {
            EXPECT_TRUE(f.dev().calls.empty()) << s.id;
        }
    }
}

// Each broken file must give TEXTURE_MISSING, log a line starting with "Unable to load texture : "
// and the name, create no device texture, and stay unknown to FindTexture.
TEST(Textures, BrokenPicturesCountAsMissing) {
    TextureFixture f;
    const std::string good = test::SolidJpeg(16, 16, 10, 20, 30);
    f.folder.Write("Textures/Garbage.jpg", "this is not a picture at all");
    f.folder.Write("Textures/Empty.jpg", "");
    f.folder.Write("Textures/Cut.jpg", good.substr(0, 20));
    f.folder.Write("Textures/Bad.dib", "BM garbage");
    f.folder.Write("Textures/Picture.png", "\x89PNG");
    for (const char* name : {"\\Textures\\Garbage.jpg", "\\Textures\\Empty.jpg", "\\Textures\\Cut.jpg",
                             "\\Textures\\Bad.dib", "\\Textures\\Picture.png"}) {
        EXPECT_EQ(f.textures.LoadTexture(f.folder.path, name), TEXTURE_MISSING) << name;
        EXPECT_EQ(f.textures.Count(), 0) << name;
        EXPECT_EQ(f.log.lines.back().rfind("Unable to load texture : " + std::string(name), 0), 0u)
            << f.log.lines.back();
        EXPECT_EQ(f.textures.FindTexture(name), -1) << name;
    }
    EXPECT_EQ(f.dev().Count(DeviceOp::CreateTexture), 0u);
    // Failed loads use up no ids, so the first good load still gets 0.
    EXPECT_EQ(f.textures.LoadTexture(f.folder.path, "\\Textures\\Red.jpg"), 0);
}

TEST(Textures, WindowsBitmaps) {
    const uint32_t red = 0x00FF0000, green = 0x0000FF00, blue = 0x000000FF;
    struct Case {
        const char* what;
        std::string file;
    };
    // Each makes the 3x2 picture: top row red green blue, bottom row blue blue red.
    const std::string rows8 = std::string("\2\2\0\0", 4) + std::string("\0\1\2\0", 4);
    std::string rows24, rows32, rows24Top;
    // Writes a colour in bitmap byte order, blue first, with a fourth zero byte for 32-bit pixels.
    auto bgr = [](std::string& s, uint32_t c, bool four) {
        s += char(c & 255);
        s += char((c >> 8) & 255);
        s += char((c >> 16) & 255);
        if (four) s += '\0';
    };
    for (uint32_t c : {blue, blue, red}) bgr(rows24, c, false);
    // Three 3-byte pixels make 9 bytes, so 3 zero bytes pad each 24-bit row to 12.
    rows24 += std::string(3, '\0');
    for (uint32_t c : {red, green, blue}) bgr(rows24, c, false);
    rows24 += std::string(3, '\0');
    for (uint32_t c : {red, green, blue}) bgr(rows24Top, c, false);
    rows24Top += std::string(3, '\0');
    for (uint32_t c : {blue, blue, red}) bgr(rows24Top, c, false);
    rows24Top += std::string(3, '\0');
    for (uint32_t c : {blue, blue, red, red, green, blue}) bgr(rows32, c, true);
    const Case cases[] = {
        {"8-bit paletted", test::MakeDib(3, 2, 8, {red, green, blue}, rows8)},
        {"8-bit without file header", test::MakeDib(3, 2, 8, {red, green, blue}, rows8, false)},
        {"24-bit bottom-up", test::MakeDib(3, 2, 24, {}, rows24)},
        {"24-bit top-down", test::MakeDib(3, -2, 24, {}, rows24Top)},
        {"32-bit", test::MakeDib(3, 2, 32, {}, rows32)},
    };
    // Six RGBA pixels, top row first: red, green, blue, then blue, blue, red.
    const uint8_t expected[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                0, 0, 255, 255, 0, 0, 255, 255, 255, 0, 0, 255};
    for (const auto& c : cases) {
        Picture p = DecodeDib(c.file);
        ASSERT_EQ(p.width, 3) << c.what;
        ASSERT_EQ(p.height, 2) << c.what;
        EXPECT_EQ(p.rgba, std::vector<uint8_t>(std::begin(expected), std::end(expected))) << c.what;
    }
    // Files that stop short of their pixels.
    const std::string full = test::MakeDib(3, 2, 24, {}, rows24);
    // Each of these three files is expected to raise PictureError.
    EXPECT_THROW(DecodeDib(full.substr(0, full.size() - 1)), PictureError);
    EXPECT_THROW(DecodeDib(test::MakeDib(100000, 100000, 24, {}, rows24)), PictureError);
    EXPECT_THROW(DecodeDib(test::MakeDib(3, 2, 8, std::vector<uint32_t>(300, 0), rows8)), PictureError);
}

}  // namespace
}  // namespace dl2
