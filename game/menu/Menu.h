#pragma once
// The front end: numbered screens, their keys and drawing, and the in-game readouts.
// For now a small main menu and pause screen lead into and out of an Arcade game.
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace dl2 {

class TMainForm;

class TGameMenu {
public:
    explicit TGameMenu(TMainForm& form);

    void ShowScreen(int n);
    void HandleKey(int k);
    void HideMenu();
    void UpdateAndDraw(float ms);
    void AddHudIcons() {}
    void ListShips();
    void ListMaps();
    static std::string KeyName(int code);

    int Selected = 0;
    float Clock = 0;
    bool GetReady = false;
    int Screen = 0;
    bool ShowDevice = false, ShowFPS = false;
    bool MenuActive = false;
    std::string ServerName;
    std::vector<std::string> Maps, Ships;
    std::array<int, 2> ShipChoice{-1, -1};
    int SetupPlayer = 0;
    int ChosenDifficulty = 1;
    int ChosenMode = 0;
    int TwoPlayers = 0;

    // High scores: file is the data path the settings name ("\Highscore"); table 0..3 arcade,
    // 4..7 survival, by difficulty. A missing file gives no rows, no rank and no writes.
    void LoadHighScores(const std::string& file, int table);
    int HighScoreRank(const std::string& file, int score, int table) const;
    // True when the result was written; a failed write is logged and leaves the file as it was.
    bool InsertHighScore(const std::string& file, const std::string& name, int score, int table);
    std::vector<std::string> HighScoreLines;  // name 0, score 0, name 1, score 1, ...
    int HighScoreTable = 0;
    std::string EnteredName;
    // Called with the finished temporary file just before it replaces the old one (tests).
    std::function<void(const std::string&)> HighScoreWriteHook;

private:
    std::vector<std::string> Items() const;
    TMainForm& form_;
};

}  // namespace dl2
