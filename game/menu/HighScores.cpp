// The high-score file: eight tables of ten places, read anew for every load, rank and insert.
#include <utility>

#include "game/menu/Menu.h"
#include "game/shell/Main.h"
#include "platform/DataPath.h"
#include "platform/IniFile.h"

namespace dl2 {

namespace {

constexpr int kPlaces = 10;
constexpr int kRankedPlaces = 9;  // place 9 is only ever filled from above
const char* const kDefaultName = "QUILLON";

// Tables 0 to 3 map to Arcade_0..Arcade_3 and 4 to 7 to Survival_0..Survival_3; table 6 gives the
// section Survival_2.
std::string SectionOf(int table) {
    return (table < 4 ? "Arcade_" : "Survival_") + std::to_string(table % 4);
}

bool ValidTable(int table) { return table >= 0 && table < 8; }

std::string NameKey(int place) { return "Name" + std::to_string(place); }
std::string ScoreKey(int place) { return "Score" + std::to_string(place); }

// Returns the first place whose stored score the new score equals or beats, so a tie ranks above
// the older entry. A missing key reads as 0, so any score of zero or more ranks at the first empty
// place. The result is -1 when places 0 to 8 all beat it.
int RankIn(const TIniFile& ini, const std::string& section, int score) {
    for (int i = 0; i < kRankedPlaces; ++i)
        if (score >= ini.ReadInteger(section, ScoreKey(i), 0)) return i;
    return -1;
}

}  // namespace

void TGameMenu::LoadHighScores(const std::string& file, int table) {
    if (!ValidTable(table) || !DataFileExists(form_.DataDir, file)) return;
    const TIniFile ini(ResolveDataPath(form_.DataDir, file));
    const std::string section = SectionOf(table);
    // Cleared only after both checks pass, so a bad table or a missing file leaves the previously
    // loaded lines on screen.
    HighScoreLines.clear();
    for (int i = 0; i < kPlaces; ++i) {
        HighScoreLines.push_back(ini.ReadString(section, NameKey(i), kDefaultName));
        HighScoreLines.push_back(std::to_string(ini.ReadInteger(section, ScoreKey(i), 0)));
    }
}

int TGameMenu::HighScoreRank(const std::string& file, int score, int table) const {
    if (!ValidTable(table) || !DataFileExists(form_.DataDir, file)) return -1;
    const TIniFile ini(ResolveDataPath(form_.DataDir, file));
    return RankIn(ini, SectionOf(table), score);
}

bool TGameMenu::InsertHighScore(const std::string& file, const std::string& name, int score,
                                int table) {
    if (!ValidTable(table) || !DataFileExists(form_.DataDir, file)) return false;
    TIniFile ini(ResolveDataPath(form_.DataDir, file));
    const std::string section = SectionOf(table);
    const int rank = RankIn(ini, section, score);
    if (rank < 0) return false;

    std::vector<std::pair<std::string, int>> places;
    for (int i = 0; i < kPlaces; ++i)
        places.emplace_back(ini.ReadString(section, NameKey(i), kDefaultName),
                            ini.ReadInteger(section, ScoreKey(i), 0));
    // Inserting at rank moves every later entry down one place; the resize then drops the eleventh
    // entry, which was place 9.
    places.insert(places.begin() + rank, {name, score});
    places.resize(kPlaces);

    // All ten places in one write: a crash or a full disk can never leave the table half shifted.
    std::vector<std::pair<std::string, std::string>> values;
    for (int i = 0; i < kPlaces; ++i) {
        values.emplace_back(NameKey(i), places[i].first);
        values.emplace_back(ScoreKey(i), std::to_string(places[i].second));
    }
    // The hook is attached before WriteStrings so that it can see the finished temporary file of
    // this write.
    if (HighScoreWriteHook) ini.SetBeforeReplaceHook(HighScoreWriteHook);
    try {
        ini.WriteStrings(section, values);
    } catch (const IniWriteError& e) {
        form_.LogForm().AddLine(std::string("Unable to save high score: ") + e.what());
        return false;
    }
    return true;
}

}  // namespace dl2
