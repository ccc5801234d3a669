// Which data folder a run without --data uses, and how the player's folder mirrors an installed one.
#include <gtest/gtest.h>

#include "game/shell/UserData.h"
#include "tests/install/InstallSupport.h"

namespace dl2::installtest {
namespace {

// An installed game below s: usr/games for the program, usr/share/games/driftlance2 for its data.
struct InstalledLayout {
    // Settings.ini names \Highscore as its score file, so the tests can check that the settings
    // and the score file they name become real copies in the player's folder, while Data and Maps
    // become links.
    explicit InstalledLayout(const Scratch& s)
        : exeDir(s / "usr/games"), content(s / "usr/share/games/driftlance2"), xdg(s / "xdg") {
        fs::create_directories(exeDir);
        WriteFile(content / "Data/Ships/Ship1.txt", "ship");
        WriteFile(content / "Maps/Level.map", "map");
        WriteFile(content / "Settings.ini", "[Game]\nHighScoreFile=\\Highscore\n");
        WriteFile(content / "Highscore", "[Arcade_0]\nName0=ACE\n");
    }
    EnvLookup Env() const {
        return [this](const char* name) -> const char* {
            // Only XDG_DATA_HOME is answered and every other variable looks unset; the returned
            // pointer belongs to xdgText and the lambda captures this, so the lookup must not be
            // used after the layout is gone.
            return std::string(name) == "XDG_DATA_HOME" ? xdgText.c_str() : nullptr;
        };
    }
    fs::path exeDir, content, xdg;
    // Initialised from xdg, which works because xdg is declared, and therefore constructed, before
    // this member.
    std::string xdgText = xdg.string();
};

TEST(UserData, BuildFolderIsUsedAsItIs) {
    Scratch s("userdata");
    InstalledLayout layout(s);
    WriteFile(s / "build/bin/Data/Ships/Ship1.txt", "ship");
    std::string note;
    EXPECT_EQ(ChooseDataFolder((s / "build/bin").string(), layout.Env(), note), (s / "build/bin").string());
    EXPECT_EQ(note, "");
    // Choosing a build folder that has its own Data must not create anything under XDG_DATA_HOME.
    EXPECT_FALSE(fs::exists(layout.xdg));
    // A folder without data and without an installed data folder stays what it was, too.
    EXPECT_EQ(ChooseDataFolder((s / "elsewhere").string(), layout.Env(), note), (s / "elsewhere").string());
}

TEST(UserData, InstalledGameGetsAFolderOfThePlayersOwn) {
    Scratch s("userdata");
    InstalledLayout layout(s);
    std::string note;
    const std::string chosen = ChooseDataFolder(layout.exeDir.string(), layout.Env(), note);
    const fs::path user = layout.xdg / "driftlance2";
    ASSERT_EQ(chosen, user.string()) << note;
    EXPECT_EQ(fs::read_symlink(user / "Data"), layout.content / "Data");
    EXPECT_EQ(fs::read_symlink(user / "Maps"), layout.content / "Maps");
    EXPECT_EQ(ReadFile(user / "Data/Ships/Ship1.txt"), "ship");
    // The two links and these two copies make up the four entries counted below.
    for (const char* own : {"Settings.ini", "Highscore"}) {
        EXPECT_FALSE(fs::is_symlink(user / own)) << own;
        EXPECT_EQ(ReadFile(user / own), ReadFile(layout.content / own)) << own;
    }
    // Nothing left over from copying and linking.
    EXPECT_EQ(std::distance(fs::directory_iterator(user), fs::directory_iterator()), 4);
}

TEST(UserData, LaterStartsKeepThePlayersFilesAndFollowTheInstall) {
    Scratch s("userdata");
    InstalledLayout layout(s);
    const fs::path user = layout.xdg / "driftlance2";
    std::string error;
    // The first run builds the player's folder; the second and third runs below must update that
    // same folder in place.
    ASSERT_TRUE(PrepareUserDataFolder(layout.content.string(), user.string(), error)) << error;

    // The player changed their settings (and named another score file) and made a folder of
    // their own; a new version of the game drops Maps and brings Sounds and that score file.
    WriteFile(user / "Settings.ini", "[Game]\nHighScoreFile=\\Scores\n[Network]\nPlayerName=Ace\n");
    WriteFile(user / "Highscore", "mine");
    WriteFile(user / "Objects/Mine.mesh", "own mesh");
    WriteFile(layout.content / "Objects/Rock.mesh", "rock");
    fs::remove_all(layout.content / "Maps");
    WriteFile(layout.content / "Sounds/Shot.wav", "wav");
    WriteFile(layout.content / "Scores", "shipped scores");
    // The player's Settings.ini now names \Scores, so this run copies Scores from the install even
    // though the first run never saw that file.
    ASSERT_TRUE(PrepareUserDataFolder(layout.content.string(), user.string(), error)) << error;

    EXPECT_EQ(ReadFile(user / "Settings.ini"), "[Game]\nHighScoreFile=\\Scores\n[Network]\nPlayerName=Ace\n");
    EXPECT_EQ(ReadFile(user / "Highscore"), "mine");
    EXPECT_FALSE(fs::is_symlink(user / "Scores"));
    EXPECT_EQ(ReadFile(user / "Scores"), "shipped scores");
    EXPECT_FALSE(fs::is_symlink(user / "Objects"));
    // Objects is the player's own real folder: it is neither replaced by a link nor given the
    // installed Rock.mesh.
    EXPECT_FALSE(fs::exists(user / "Objects/Rock.mesh"));
    // symlink_status makes a dangling link to the removed Maps still count as existing, so this
    // checks that the link itself is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(user / "Maps")));
    EXPECT_EQ(fs::read_symlink(user / "Sounds"), layout.content / "Sounds");

    // The game moved to another prefix: the links follow it.
    const fs::path moved = s / "opt/driftlance2";
    fs::create_directories(moved.parent_path());
    // After the rename the links made earlier point nowhere until the next run points them at the
    // new prefix.
    fs::rename(layout.content, moved);
    ASSERT_TRUE(PrepareUserDataFolder(moved.string(), user.string(), error)) << error;
    EXPECT_EQ(fs::read_symlink(user / "Data"), moved / "Data");
    EXPECT_EQ(ReadFile(user / "Sounds/Shot.wav"), "wav");
}

TEST(UserData, UnusablePlayersFolderFallsBackToTheInstalledData) {
    Scratch s("userdata");
    InstalledLayout layout(s);
    // A plain file at the XDG path stops the player's folder from being created there.
    WriteFile(layout.xdg, "a file where the folder should be");
    std::string note;
    const std::string chosen = ChooseDataFolder(layout.exeDir.string(), layout.Env(), note);
    // Both sides go through weakly_canonical, so a different spelling of the same installed folder
    // still matches.
    EXPECT_EQ(fs::path(chosen), fs::weakly_canonical(layout.content));
    EXPECT_NE(note.find("will not be kept"), std::string::npos) << note;
}

TEST(UserData, WindowIconFromTheBuildOrTheIconTheme) {
    Scratch s("userdata");
    InstalledLayout layout(s);
    const std::string user = (layout.xdg / "driftlance2").string();
    // With no icon in the program folder or the theme the result is empty; the themed icon is then
    // found under share/icons beside the program folder, and a build folder's own Icons copy is
    // returned as its exact path.
    EXPECT_EQ(WindowIconFile(layout.exeDir.string(), user), "");
    const fs::path themed = s / "usr/share/icons/hicolor/64x64/apps/driftlance2.png";
    WriteFile(themed, "png");
    EXPECT_EQ(fs::weakly_canonical(WindowIconFile(layout.exeDir.string(), user)), themed);
    const fs::path built = s / "build/bin/Icons/hicolor/64x64/apps/driftlance2.png";
    WriteFile(built, "png");
    EXPECT_EQ(WindowIconFile((s / "build/bin").string(), (s / "build/bin").string()), built.string());
}

}  // namespace
}  // namespace dl2::installtest
