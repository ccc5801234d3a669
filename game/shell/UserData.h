#pragma once
// Where an installed game keeps what it writes. The game names every file relative to one data
// folder and writes Settings.ini and the high-score file there; an installed data folder
// (/usr/share/games/driftlance2) is read-only for players. So an installed game runs from a
// folder of the player's own ($XDG_DATA_HOME/driftlance2): the game's content appears there as
// links into the installed folder, and the files the game writes are the player's own copies,
// made from the installed defaults on the first start.
#include <functional>
#include <string>

namespace dl2 {

// The installed data folder, relative to the folder of the installed executable.
inline constexpr const char* kInstalledDataFromExe = "../share/games/driftlance2";

// Looks up an environment variable; nullptr when unset.
using EnvLookup = std::function<const char*(const char*)>;

// The data folder a run without --data should use, given the executable's folder:
// - the executable's folder when it holds the game's data and the player may write there (a
//   build folder or an unpacked copy): nothing changes;
// - otherwise the player's folder, prepared from the installed (or read-only) data folder.
// When the player's folder cannot be prepared, the read-only data folder itself, with a message
// in note (the game runs; what it writes is lost).
std::string ChooseDataFolder(const std::string& exeDir, const EnvLookup& env, std::string& note);

// $XDG_DATA_HOME/driftlance2, or ~/.local/share/driftlance2; empty without a home folder.
std::string UserDataFolder(const EnvLookup& env);

// Makes userDir mirror contentDir: a link for every entry of contentDir, except the settings
// and high-score files, which are copied once (a player's own copy is never overwritten). An
// entry the player made in userDir (a file or folder, not a link) is left alone. Links that no
// longer lead anywhere are removed. False with a message when userDir cannot be made usable.
bool PrepareUserDataFolder(const std::string& contentDir, const std::string& userDir,
                           std::string& error);

// The game's icon for its window: the one in the data folder of a build, or the one an install
// put into the icon theme next to the program. Empty when there is none.
std::string WindowIconFile(const std::string& exeDir, const std::string& dataDir);

}  // namespace dl2
