// The high-score file: ranks, inserts, bad files and writes that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "game/menu/Menu.h"
#include "platform/DataPath.h"
#include "platform/IniFile.h"
#include "tests/shell/ShellFixture.h"

namespace dl2::shelltest {
namespace {

using namespace std::string_literals;

const char* const kFile = "\\Highscore";

// Places 0..9 of one section with the given scores and names "P0".."P9".
std::string Section(const std::string& name, const std::vector<int>& scores, const char* eol = "\n") {
    std::string s = "[" + name + "]" + eol;
    for (size_t i = 0; i < scores.size(); ++i)
        s += "Name" + std::to_string(i) + "=P" + std::to_string(i) + eol + "Score" + std::to_string(i) +
             "=" + std::to_string(scores[i]) + eol;
    return s;
}

const std::vector<int> kScores = {900, 800, 700, 600, 500, 400, 300, 200, 100, 50};

struct HighScoreGame {
    explicit HighScoreGame(const std::string& fileText, bool withFile = true) {
        WriteBasicData(dir);
        if (withFile) dir.Write("Highscore", fileText);
        game = std::make_unique<ShellGame>(dir.Path());
    }
    TGameMenu& menu() { return *game->form.Menu; }
    std::string FileText() const {
        std::string text;
        ReadWholeFile(dir.Path() + "/Highscore", text);
        return text;
    }
    // Name and score of every place of a table, read back from disk.
    std::vector<std::string> Table(int table) {
        menu().HighScoreLines.clear();
        menu().LoadHighScores(kFile, table);
        return menu().HighScoreLines;
    }
    TempFolder dir;
    std::unique_ptr<ShellGame> game;
};

std::vector<std::string> Expected(std::vector<std::pair<std::string, int>> rows) {
    std::vector<std::string> lines;
    for (auto& [n, s] : rows) {
        lines.push_back(n);
        lines.push_back(std::to_string(s));
    }
    return lines;
}

TEST(HighScores, RankOverTheFirstNinePlaces) {
    HighScoreGame g(Section("Arcade_2", kScores));
    struct Case {
        int score, rank;
    } cases[] = {{5000, 0}, {900, 0}, {899, 1}, {600, 3}, {101, 8}, {100, 8}, {99, -1}, {60, -1}, {-5, -1}};
    for (const auto& c : cases) EXPECT_EQ(g.menu().HighScoreRank(kFile, c.score, 2), c.rank) << c.score;
    // Other tables of the same file are empty: everything ranks first there.
    EXPECT_EQ(g.menu().HighScoreRank(kFile, 0, 6), 0);
    EXPECT_EQ(g.menu().HighScoreRank(kFile, 0, 8), -1);
    EXPECT_EQ(g.menu().HighScoreRank(kFile, 0, -1), -1);
}

TEST(HighScores, InsertPushesDownAndLosesTheTenth) {
    HighScoreGame g(Section("Arcade_0", {1}) + Section("Arcade_1", kScores));
    const std::string before = g.FileText();
    // Equal to place 3: placed above it.
    ASSERT_TRUE(g.menu().InsertHighScore(kFile, "ACE", 600, 1));
    EXPECT_EQ(g.Table(1), Expected({{"P0", 900}, {"P1", 800}, {"P2", 700}, {"ACE", 600}, {"P3", 600},
                                    {"P4", 500}, {"P5", 400}, {"P6", 300}, {"P7", 200}, {"P8", 100}}));
    // The other table is untouched, and so is the file's layout: same keys, same lines.
    EXPECT_EQ(g.Table(0)[1], "1");
    const std::string now = g.FileText();
    EXPECT_EQ(std::count(before.begin(), before.end(), '\n'), std::count(now.begin(), now.end(), '\n'));
    EXPECT_EQ(now.substr(0, now.find("[Arcade_1]")), "[Arcade_0]\nName0=P0\nScore0=1\n");
    // Beats place 9 only: not recorded, file unchanged.
    EXPECT_FALSE(g.menu().InsertHighScore(kFile, "LOW", 150, 1));
    EXPECT_EQ(g.FileText(), now);
}

TEST(HighScores, FreshFileAndSurvivalTable) {
    HighScoreGame g("[Arcade_0]\n[Survival_1]\n");
    EXPECT_EQ(g.Table(0), Expected({{"QUILLON", 0}, {"QUILLON", 0}, {"QUILLON", 0}, {"QUILLON", 0},
                                    {"QUILLON", 0}, {"QUILLON", 0}, {"QUILLON", 0}, {"QUILLON", 0},
                                    {"QUILLON", 0}, {"QUILLON", 0}}));
    EXPECT_EQ(g.menu().HighScoreRank(kFile, 0, 0), 0);
    ASSERT_TRUE(g.menu().InsertHighScore(kFile, "ZERO", 0, 0));
    EXPECT_EQ(g.Table(0)[0], "ZERO");
    EXPECT_EQ(g.Table(0)[2], "QUILLON");
    // Survival: table 5 is "Survival_1", scores in milliseconds.
    ASSERT_TRUE(g.menu().InsertHighScore(kFile, "RUNNER", 93500, 5));
    const std::string text = g.FileText();
    EXPECT_NE(text.find("[Survival_1]\nName0=RUNNER\nScore0=93500\nName1=QUILLON\nScore1=0\n"), std::string::npos)
        << text;
}

TEST(HighScores, TwoPlayersInARow) {
    HighScoreGame g(Section("Arcade_0", kScores));
    auto& menu = g.menu();
    ASSERT_EQ(menu.HighScoreRank(kFile, 650, 0), 3);
    ASSERT_TRUE(menu.InsertHighScore(kFile, "ONE", 650, 0));
    // Player 2's place comes from the table with player 1 already in it.
    EXPECT_EQ(menu.HighScoreRank(kFile, 650, 0), 3);
    EXPECT_EQ(menu.HighScoreRank(kFile, 120, 0), -1);
    ASSERT_TRUE(menu.InsertHighScore(kFile, "TWO", 650, 0));
    auto t = g.Table(0);
    EXPECT_EQ(t[6], "TWO");
    EXPECT_EQ(t[8], "ONE");
    EXPECT_EQ(t[19], "200");
}

TEST(HighScores, NoFileMeansNoRanksAndNoWrites) {
    HighScoreGame g("", false);
    auto& menu = g.menu();
    menu.HighScoreLines = {"kept"};
    menu.LoadHighScores(kFile, 0);
    EXPECT_EQ(menu.HighScoreLines, std::vector<std::string>{"kept"});
    EXPECT_EQ(menu.HighScoreRank(kFile, 1 << 30, 0), -1);
    EXPECT_FALSE(menu.InsertHighScore(kFile, "X", 1 << 30, 0));
    EXPECT_FALSE(std::filesystem::exists(g.dir.Path() + "/Highscore"));
    // A name that climbs out of the data folder is no file either.
    EXPECT_EQ(menu.HighScoreRank("\\..\\Highscore", 5, 0), -1);
}

TEST(HighScores, BadFilesReadWithDefaultsAndAreRewrittenCleanly) {
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"garbage", "\x01\xff garbage\n[Arcade_0\nName0\n=7\n\0zz\n"s},
        {"missing section", "[Survival_3]\nName0=X\nScore0=99\n"},
        {"non-numbers", "[Arcade_0]\nName0=A\nScore0=lots\nName1=B\nScore1=12abc\n"},
        {"duplicate keys", "[Arcade_0]\nScore0=0\nScore0=999999\n[Arcade_0]\nScore1=888888\n"},
        {"CR-only", "[Arcade_0]\rName0=A\rScore0=-1\rName1=B\rScore1=-2\r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HighScoreGame g(c.text);
        // Every place reads as a number; places the file does not give are the defaults.
        const auto before = g.Table(0);
        ASSERT_EQ(before.size(), 20u);
        EXPECT_EQ(before[19], "0");
        ASSERT_EQ(g.menu().HighScoreRank(kFile, 0, 0), 0);
        ASSERT_TRUE(g.menu().InsertHighScore(kFile, "NEW", 0, 0));
        auto after = g.Table(0);
        EXPECT_EQ(after[0], "NEW");
        EXPECT_EQ(std::vector<std::string>(after.begin() + 2, after.end()),
                  std::vector<std::string>(before.begin(), before.end() - 2));
        // The keys of the table now hold plain values a second reader agrees on.
        const TIniFile ini(g.dir.Path() + "/Highscore");
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(std::to_string(ini.ReadInteger("Arcade_0", "Score" + std::to_string(i), -77)),
                      after[2 * i + 1]);
        }
        if (std::string(c.what) == "CR-only") {
            EXPECT_EQ(g.FileText().find('\n'), std::string::npos);
        }
    }
}

TEST(HighScores, AFailedWriteKeepsTheOldFileWhole) {
    HighScoreGame g(Section("Arcade_3", kScores, "\r\n"));
    const std::string before = g.FileText();
    // A crash just before the new file replaces the old one.
    g.menu().HighScoreWriteHook = [](const std::string&) { throw std::runtime_error("power cut"); };
    EXPECT_THROW(g.menu().InsertHighScore(kFile, "LOST", 5000, 3), std::runtime_error);
    EXPECT_EQ(g.FileText(), before);
    // A disk that refuses the write: logged, the game goes on, nothing lost.
    g.menu().HighScoreWriteHook = [](const std::string&) { throw IniWriteError("No space left on device"); };
    EXPECT_FALSE(g.menu().InsertHighScore(kFile, "LOST", 5000, 3));
    EXPECT_EQ(g.FileText(), before);
    EXPECT_TRUE(g.game->Logged("Unable to save high score: No space left on device"));
    // Only the high-score file is in the folder: no temporary file was left behind.
    for (const auto& e : std::filesystem::directory_iterator(g.dir.Path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace dl2::shelltest
