#pragma once
// What exereg records and where. Linux has no registry: the value goes to a small INI file of
// our own (section = the key path, one key per value) and a desktop entry makes the game known
// to application menus. Root writes the system-wide files, anyone else their own.
#include <functional>
#include <string>
#include <vector>

namespace exereg {

inline constexpr const char* kKeyPath = "Software\\Quillon\\Driftlance 2";
inline constexpr const char* kValueName = "ExeName";
inline constexpr const char* kGameFile = "driftlance2";

struct Targets {
    std::string registryFile;
    std::string desktopFile;
};

// Looks up an environment variable; nullptr when unset. Tests pass their own.
using EnvLookup = std::function<const char*(const char*)>;

// System-wide (root): /etc/xdg/driftlance2/registry.ini and
// /usr/local/share/applications/driftlance2.desktop, both below $DESTDIR when it is set.
// Per user: $XDG_CONFIG_HOME/driftlance2/registry.ini and
// $XDG_DATA_HOME/applications/driftlance2.desktop, with the usual defaults below $HOME.
// Empty paths when no home folder can be found.
Targets ChooseTargets(bool systemWide, const EnvLookup& env);

// The value as the game's registry held it: the game's full path in double quotes.
std::string ExeNameValue(const std::string& toolFolder);

// The registry file's new text: the value replaces the first ExeName of our section (or is added
// to it, or the section is added at the end); every other line stays as it was.
std::string UpdateRegistryText(const std::string& existing, const std::string& value);

// One argument of an Exec line, quoted as desktop entries require.
std::string QuoteExecArgument(const std::string& arg);

// A desktop entry starting the game at gamePath, with the named or absolute icon.
std::string DesktopEntryText(const std::string& gamePath, const std::string& icon);

// The icon a desktop entry should name for a game in toolFolder: the PNG of a build folder, or
// the themed name an installed game ships.
std::string ChooseIcon(const std::string& toolFolder);

struct FileWrite {
    std::string path;
    std::string data;
};

// Writes every file or none: each goes to a temporary file in its own folder first (folders are
// made as needed) and only when all of them are complete and on disk are they renamed over the
// targets. On failure returns false with a message naming the file; no temporary file stays.
bool WriteAllAtomically(const std::vector<FileWrite>& files, std::string& error);

// The whole job. Returns 0, or 1 with error set.
int Register(const std::string& toolFolder, bool systemWide, const EnvLookup& env,
             std::string& error);

// The folder of the running executable.
std::string ExecutableFolder();

}  // namespace exereg
