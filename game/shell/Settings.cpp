// Options, bindings and names kept in Settings.ini beside the executable.
#include <algorithm>

#include "game/menu/Menu.h"
#include "game/objects/PlayerShip.h"
#include "game/shell/Main.h"
#include "game/sound/Sounds.h"
#include "platform/DataPath.h"
#include "platform/IniFile.h"

namespace dl2 {

// Every key is read with a default, so a missing file or key leaves the game playable. The volumes
// are clamped to 0..5 before ApplyVolumes passes them on, so the sound manager only ever sees
// 0..100 percent.
void TMainForm::LoadSettings(const std::string& path) {
    log_.AddLine("Loading settings from " + path);
    TIniFile ini(ResolveFullPath(DataDir, path));
    // The file may have been edited by hand: volumes (multiplied on their way to the sound
    // manager) and the detail level are kept within their ranges.
    Menu->ShowDevice = ini.ReadBool("Game", "ShowDevice", false);
    Menu->ShowFPS = ini.ReadBool("Game", "ShowFPS", false);
    // The same key and default are read by OwnFiles in UserData.cpp to decide which high-score
    // file becomes the player's own copy.
    HighScoreFile = ini.ReadString("Game", "HighScoreFile", "\\Highscore");
    IntroMovie = ini.ReadString("Game", "IntroMovie", "\\");
    MasterVolume = std::clamp(ini.ReadInteger("Options", "Master", 5), 0, 5);
    SoundVolume = std::clamp(ini.ReadInteger("Options", "Sound", 5), 0, 5);
    MusicVolume = std::clamp(ini.ReadInteger("Options", "Music", 5), 0, 5);
    ApplyVolumes();
    SoundTrack = ini.ReadString("Audio", "SoundTrack", "\\Music\\Soundtrack.mp3");
    Detail = std::clamp(ini.ReadInteger("Options", "Detail", 0), 0, 2);
    Background3D = ini.ReadBool("Options", "3DBackground", true);
    // ToggleFullscreen flips the current mode, so this only gives fullscreen when the window is
    // still windowed at this point.
    if (ini.ReadBool("Options", "Fullscreen", false)) ToggleFullscreen();
    // Two players, in sections Player0 and Player1; a missing binding reads as 0.
    for (int p = 0; p < 2; ++p) {
        const std::string section = "Player" + std::to_string(p);
        Controls[p].UP = ini.ReadInteger(section, "UP", 0);
        Controls[p].LEFT = ini.ReadInteger(section, "LEFT", 0);
        Controls[p].RIGHT = ini.ReadInteger(section, "RIGHT", 0);
        Controls[p].SHOOT = ini.ReadInteger(section, "SHOOT", 0);
    }
    Players[0]->PlayerName = ini.ReadString("Network", "PlayerName", "Player");
    // A key that is present but empty still ends up as "Player".
    if (Players[0]->PlayerName.empty()) Players[0]->PlayerName = "Player";
    NetShipFile = ini.ReadString("Network", "PlayerShip", "");
    Menu->ServerName = ini.ReadString("Network", "ServerName", "Driftlance 2");
    // The port network sessions use (not written back: it is there for those who need it).
    const int port = ini.ReadInteger("Network", "Port", 0);
    // Anything outside 1..65535 is stored as 0: 5000 stays 5000, while 70000 or -1 give 0.
    NetPort = port > 0 && port <= 65535 ? static_cast<uint16_t>(port) : 0;
    settingsLoaded_ = true;
    PlayMusic(SoundTrack);
    // The default "\\" names the data folder itself, which is no file: no movie.
    if (!DevMode && DataFileExists(IntroMovie)) PlayMovie(DataDir + IntroMovie);
}

// Writes only the Options values, the two players' bindings and the Network names. The Game keys,
// SoundTrack, ShowDevice, ShowFPS and Port are read but never written. Fullscreen is taken from
// the platform's current mode, not from a stored field.
void TMainForm::SaveSettings(const std::string& path) {
    log_.AddLine("Saving settings to " + path);
    TIniFile ini(ResolveFullPath(DataDir, path));
    ini.WriteInteger("Options", "Master", MasterVolume);
    ini.WriteInteger("Options", "Sound", SoundVolume);
    ini.WriteInteger("Options", "Music", MusicVolume);
    ini.WriteInteger("Options", "Detail", Detail);
    ini.WriteBool("Options", "3DBackground", Background3D);
    ini.WriteBool("Options", "Fullscreen", platform_.IsFullscreen());
    for (int p = 0; p < 2; ++p) {
        const std::string section = "Player" + std::to_string(p);
        ini.WriteInteger(section, "UP", Controls[p].UP);
        ini.WriteInteger(section, "LEFT", Controls[p].LEFT);
        ini.WriteInteger(section, "RIGHT", Controls[p].RIGHT);
        ini.WriteInteger(section, "SHOOT", Controls[p].SHOOT);
    }
    ini.WriteString("Network", "PlayerName", Players[0]->PlayerName);
    ini.WriteString("Network", "PlayerShip", NetShipFile);
    ini.WriteString("Network", "ServerName", Menu->ServerName);
}

// The surface is finalized before the mode switch and initialized again after it. The render mode
// and ambient colour are then set again on the new surface.
void TMainForm::ToggleFullscreen() {
    Surface().Finalize();
    platform_.SetFullscreen(!platform_.IsFullscreen());
    Surface().Initialize();
    Engine->SetRenderMode(0);
    Engine->SetAmbientColor(150, 150, 150);
}

// The game timer is paused and restored to its previous state on both the failure path and the
// normal exit. The preset error text is what gets logged when no player can be created; Open may
// replace it.
void TMainForm::PlayMovie(const std::string& path) {
    const bool timerWasEnabled = GameTimerEnabled;
    GameTimerEnabled = false;
    std::unique_ptr<IMoviePlayer> movie = platform_.CreateMoviePlayer();
    std::string error = "this machine cannot show movies";
    if (!movie || !movie->Open(ResolveFullPath(DataDir, path), error)) {
        log_.AddLine("Unable to play movie " + path + " : " + error);
        GameTimerEnabled = timerWasEnabled;
        return;
    }
    // The movie speaks at the master volume the options set.
    if (Sounds) movie->SetVolume(QM_Sounds::ToVolume(Sounds->MasterPercent));
    Movie = std::move(movie);
    const uint64_t start = platform_.TicksMs();
    // Show gets the milliseconds since start. The loop ends when Show returns false, or when a
    // message handler calls StopMovie and so resets Movie.
    while (Movie && Movie->Show(platform_.TicksMs() - start)) {
        if (ProcessModalMessages)
            ProcessModalMessages();
        else if (ProcessMessages)
            ProcessMessages();
        // Checked again because the messages just processed may have stopped the movie; then there
        // is no sleep.
        if (Movie) platform_.SleepMs(5);
    }
    // StopMovie returns at once if the movie was already stopped.
    StopMovie();
    GameTimerEnabled = timerWasEnabled;
}

void TMainForm::StopMovie() {
    if (!Movie) return;
    Movie->Close();
    Movie.reset();
}

// Settings volumes 0..5 become percentages in steps of 20: a setting of 3 gives 60.
void TMainForm::ApplyVolumes() {
    if (!Sounds) return;
    Sounds->SetSoundVolume(SoundVolume * 20);
    Sounds->SetMusicVolume(MusicVolume * 20);
    Sounds->SetMasterVolume(MasterVolume * 20);
}

}  // namespace dl2
