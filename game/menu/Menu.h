#pragma once
// The front end: numbered screens, their keys and drawing, and the in-game readouts.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/menu/TextBox.h"
#include "platform/D3DTypes.h"

namespace dl2 {

class TMainForm;

// One line of a screen as it is drawn: a menu line (DrawItem) or a plain line (DrawText).
struct TMenuLine {
    bool IsItem = true;
    int Index = -1;  // item index; -1 never highlighted, -999 a credits line
    int Size = 25;
    float X = 50, Y = 50;  // percent of the client width / height
    std::string Text;
    int Align = 1;        // plain lines: 0 left edge at X, 1 centred, 2 right edge at X
    uint32_t Color = 0;   // plain lines
};

class TGameMenu {
public:
    explicit TGameMenu(TMainForm& form);

    // --- screens and keys
    void ShowScreen(int n);
    void HandleKey(int k);
    void HideMenu();

    // --- drawing
    void UpdateAndDraw(float ms);
    void DrawItem(int index, int size, float x, float y, const std::string& text);
    void DrawText(int align, int size, float x, float y, const std::string& text, uint32_t color);
    void AddItemSpark(const Vec3& position, int texture, int size, bool green);
    void AddLogoParticle();
    void AddHudIcons();
    void AddHudIcon(const Vec3& offset, const Vec3& rotation, int texture);
    void DrawHud();
    void DrawCredits(float ms);
    void DrawCreditsLine(const std::string& text, int size);
    // Point size of a size number at the current client width (before highlighting).
    int FontSize(int size) const;
    static std::string FormatTime(double ms);
    static std::string LevelBar(int level);

    // The current screen's lines, in drawing order, and the readouts of play.
    std::vector<TMenuLine> ScreenLines();
    std::vector<TMenuLine> HudLines() const;

    // --- ship selection and file lists
    void ListShips();
    void ListMaps();
    void UpdateShipPreview();

    // --- network session actions (the session layer fills these)
    void ChooseTransport();
    void RefreshSessions();
    void JoinSession(int index);
    void StartServer();
    void CloseSession();
    std::string SessionNameToCreate() const;

    static std::string KeyName(int code);

    bool BoxesCreated = false;
    int Selected = 0;
    int QuitQuestion = 0;
    float CreditsTop = 0;
    float CreditsOffset = 0;
    float CaretTimer = 0;
    std::vector<std::string> Sessions;
    int SessionPage = 0;
    int LastSessionRow = -1;
    bool Internet = false;
    bool EnteringAddress = false;
    float Clock = 0;
    bool GetReady = false;
    int Screen = 0;
    bool ShowDevice = false, ShowFPS = false;
    bool MenuActive = false;
    TVorakTextBox KeyPromptBox, AddressBox;
    std::string StatusLine1, StatusLine2;
    std::string ServerAddress;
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
    void CreateTextBoxes();
    void PrepareShipPreview(int screen);
    void TakeTyping();
    void HandleScreenKey(int k);
    void SessionListKey(int k);
    void StepShip(int k);
    int CurrentShipChoice() const;
    std::string ShipAt(int index) const;
    void UpdateFps();
    void DrawLines(const std::vector<TMenuLine>& lines);

    TMainForm& form_;
    int previewLight_ = -1;
    float fpsTime_ = 0;
    int fpsFrames_ = 0;
    int fps_ = 0;
};

}  // namespace dl2
