#pragma once
// The front end: numbered screens, their keys and drawing, and the in-game readouts.
// For now a small main menu and pause screen lead into and out of an Arcade game.
#include <array>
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

private:
    std::vector<std::string> Items() const;
    TMainForm& form_;
};

}  // namespace dl2
