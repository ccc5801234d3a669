/*
 * These tests check the data-path helpers against files built in a TempFolder. They map game names
 * with either separator onto real files without regard to case, and return an empty result for
 * names that climb out of the folder. They also treat folders as non-files, resolve full names
 * under the data folder, split text at any line break, and list a folder's files by name.
 */
#include <gtest/gtest.h>

#include "platform/DataPath.h"
#include "tests/engine/TempFolder.h"

namespace dl2 {
namespace {

using test::TempFolder;

TEST(DataPath, ResolvesWindowsNamesWithoutRegardToCase) {
    TempFolder t;
    t.Write("Textures/Particle/Fire.dib", "x");
    t.Write("Objects/rock_small.MESH", "x");
    struct Case {
        const char* relative;
        const char* resolved;  // relative to the folder, "" when no such file
    } cases[] = {
        {"\\Textures\\Particle\\Fire.dib", "/Textures/Particle/Fire.dib"},
        {"\\textures\\PARTICLE\\fire.DIB", "/Textures/Particle/Fire.dib"},
        {"\\Objects\\Rock_Small.mesh", "/Objects/rock_small.MESH"},
        {"/Objects/ROCK_SMALL.mesh", "/Objects/rock_small.MESH"},
        {"\\Textures\\\\Particle\\.\\Fire.dib", "/Textures/Particle/Fire.dib"},
        {"\\Textures\\Missing.jpg", ""},
    };
    for (const auto& c : cases) {
        std::string r = ResolveDataPath(t.path, c.relative);
        // An empty expected string marks a case that must not resolve to a file.
        if (*c.resolved) {
            EXPECT_EQ(r, t.path + c.resolved) << c.relative;
            EXPECT_TRUE(DataFileExists(t.path, c.relative)) << c.relative;
        } else {
            EXPECT_FALSE(DataFileExists(t.path, c.relative)) << c.relative;
        }
    }
}

TEST(DataPath, RefusesPathsThatLeaveTheDataFolder) {
    TempFolder t;
    t.Write("Data/secret.txt", "x");
    t.Write("Game/Settings.ini", "x");
    // The data folder is Game. The sibling Data/secret.txt exists, so only a climb out of Game
    // could reach it.
    const std::string game = t.path + "/Game";
    for (const char* rel : {"\\..\\Data\\secret.txt", "\\Textures\\..\\..\\Data\\secret.txt",
                            "/../Data/secret.txt", "\\.."}) {
        EXPECT_EQ(ResolveDataPath(game, rel), "") << rel;
        EXPECT_FALSE(DataFileExists(game, rel)) << rel;
    }
    // A name without its leading separator would be glued to the folder's own name.
    EXPECT_FALSE(DataFileExists(game, "Settings.ini"));
    // With its leading separator and in a different case, the same name is found.
    EXPECT_TRUE(DataFileExists(game, "\\settings.INI"));
}

TEST(DataPath, FoldersAreNotFiles) {
    TempFolder t;
    t.MakeFolder("Textures");
    EXPECT_FALSE(DataFileExists(t.path, ""));
    EXPECT_FALSE(DataFileExists(t.path, "\\Textures"));
    EXPECT_FALSE(DataFileExists(t.path, "\\Textures\\"));
    std::string contents = "old";
    // Reading a folder fails and also clears the output string, so "old" does not survive.
    EXPECT_FALSE(ReadWholeFile(t.path + "/Textures", contents));
    EXPECT_EQ(contents, "");
}

TEST(DataPath, FullNamesUnderTheDataFolderResolveLikeDataNames) {
    TempFolder t;
    t.Write("Maps/Level1.map", "x");
    // A full name that starts with the data folder is resolved inside it without regard to case. A
    // name outside the folder only has its separators normalised.
    EXPECT_EQ(ResolveFullPath(t.path, t.path + "\\maps\\LEVEL1.MAP"), t.path + "/Maps/Level1.map");
    EXPECT_EQ(ResolveFullPath(t.path, "/elsewhere\\a.map"), "/elsewhere/a.map");
}

TEST(DataPath, TextFilesLoadTheSameWithAnyLineBreak) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\nb", {"a", "b"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"", {}},
        {"no break", {"no break"}},
        {"  keep blanks  \r\n", {"  keep blanks  "}},
    };
    // CRLF, LF or a lone CR each end a line, and a final break adds no empty line. "\r\r\n" is a
    // CR followed by a CRLF, so it makes two breaks. Empty text gives no lines, and spaces are
    // kept.
    for (const auto& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;

    TempFolder t;
    std::string read;
    // Write returns the file's full path. The embedded NUL and the CRLF must come back unchanged,
    // so ReadWholeFile neither stops at NUL nor translates line ends.
    ASSERT_TRUE(ReadWholeFile(t.Write("f.txt", std::string("x\0y\r\n", 5)), read));
    EXPECT_EQ(read, std::string("x\0y\r\n", 5));
}

TEST(DataPath, ListsFilesSortedByName) {
    TempFolder t;
    t.Write("Data/Ships/b.ini", "x");
    t.Write("Data/Ships/A.ini", "x");
    t.Write("Data/Ships/c.ini", "x");
    t.Write("Data/Ships/.hidden", "x");
    t.MakeFolder("Data/Ships/Folder");
    // Only regular files are listed; the dot-file and the subfolder are left out.
    EXPECT_EQ(ListDataFolder(t.path, "\\Data\\Ships\\"),
              (std::vector<std::string>{"A.ini", "b.ini", "c.ini"}));
    EXPECT_EQ(ListDataFolder(t.path, "\\data\\ships\\"),
              (std::vector<std::string>{"A.ini", "b.ini", "c.ini"}));
    EXPECT_TRUE(ListDataFolder(t.path, "\\Data\\Maps\\").empty());
    // A folder name that climbs out of the data folder lists nothing.
    EXPECT_TRUE(ListDataFolder(t.path, "\\..\\").empty());
}

}  // namespace
}  // namespace dl2
