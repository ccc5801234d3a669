/*
 * Chooses the folder the game reads and writes its data in. When the shipped data folder cannot be
 * written, it builds a folder for the player that mirrors it. ChooseDataFolder picks the content
 * folder and calls PrepareUserDataFolder with the folder from UserDataFolder. That step copies the
 * files the game writes (found by OwnFiles) with CopyOnce, symlinks every other entry with
 * PlaceLink, and prunes links whose targets are gone. All filesystem checks use error codes
 * instead of exceptions, and failures come back as a message in an error string.
 */
#include "game/shell/UserData.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Ascii.h"
#include "platform/DataPath.h"
#include "platform/IniFile.h"

namespace dl2 {

namespace fs = std::filesystem;

namespace {

// Any error reads as "not a folder".
bool IsFolder(const fs::path& p) {
    std::error_code ec;
    return fs::is_directory(p, ec);
}

// Uses symlink_status, so the link itself is tested, not what it points to; an error reads as
// false.
bool IsLink(const fs::path& p) {
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(p, ec));
}

// Game data means a Data subfolder; an empty folder name never qualifies.
bool HasGameData(const std::string& folder) {
    return !folder.empty() && IsFolder(ResolveDataPath(folder, "\\Data"));
}

// The files the game writes directly in its data folder: the settings, and the high-score file
// the settings name when it lies directly in the folder (the usual "\Highscore").
std::set<std::string> OwnFiles(const std::string& contentDir, const std::string& userDir) {
    // The player's own Settings.ini is preferred when it is a real file, so a HighScoreFile the
    // player changed decides which file is theirs. Otherwise the installed default is read.
    std::set<std::string> own = {"Settings.ini"};
    const fs::path userSettings = fs::path(userDir) / "Settings.ini";
    const std::string settings = FileExists(userSettings.string()) && !IsLink(userSettings)
                                     ? userSettings.string()
                                     : ResolveDataPath(contentDir, "\\Settings.ini");
    std::string name = TIniFile(settings).ReadString("Game", "HighScoreFile", "\\Highscore");
    while (!name.empty() && (name.front() == '\\' || name.front() == '/')) name.erase(0, 1);
    // "\\Highscore" becomes "Highscore" and is kept. "\\Scores\\hs" still holds a separator and is
    // not added, so it stays reachable through its linked folder; "." and ".." are rejected.
    if (!name.empty() && name != "." && name != ".." && name.find_first_of("\\/") == std::string::npos)
        own.insert(name);
    return own;
}

// Copies src to dst unless dst exists by then: two games starting at once never overwrite each
// other's copy, and a copy is either complete or absent.
bool CopyOnce(const fs::path& src, const fs::path& dst, std::string& error) {
    std::string bytes;
    if (!ReadWholeFile(src.string(), bytes)) {
        error = "cannot read " + src.string();
        return false;
    }
    // The temporary file is made in dst's own folder, so the hard link below stays on one
    // filesystem.
    std::string temp = (dst.parent_path() / ("." + dst.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot write in " + dst.parent_path().string() + ": " + std::strerror(errno);
        return false;
    }
    size_t done = 0;
    // mkstemp creates the file with mode 0600; 0644 gives the copy ordinary permissions.
    bool ok = ::fchmod(fd, 0644) == 0;
    // write may write fewer bytes than asked or be interrupted: the loop continues on EINTR and
    // fails on an error or a zero write.
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += static_cast<size_t>(n);
    }
    // Data is flushed before the name appears, so dst never names a partly written file.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    // link refuses an existing dst; EEXIST means another start already made the copy, which counts
    // as success.
    if (ok && ::link(temp.c_str(), dst.c_str()) != 0 && errno != EEXIST) ok = false;
    // errno is saved before unlink can change it; it only matters for the failure message.
    const int saved = errno;
    ::unlink(temp.c_str());
    if (!ok) error = "cannot write " + dst.string() + ": " + std::strerror(saved);
    return ok;
}

// Points link at target, replacing an older link in one step.
bool PlaceLink(const fs::path& target, const fs::path& link, std::string& error) {
    // The process id keeps two starting games from sharing one temporary link name; a leftover
    // from an earlier run is removed first.
    const fs::path temp = link.parent_path() / ("." + link.filename().string() + ".link" +
                                                std::to_string(::getpid()));
    std::error_code ec;
    fs::remove(temp, ec);
    fs::create_symlink(target, temp, ec);
    // rename replaces an existing link at once, so dst always exists either as the old link or as
    // the new one.
    if (!ec) fs::rename(temp, link, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        error = "cannot link " + link.string() + ": " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

// With XDG_DATA_HOME unset and HOME set to /home/u, the result is
// /home/u/.local/share/driftlance2. A relative HOME falls back to the passwd entry of the
// effective user.
std::string UserDataFolder(const EnvLookup& env) {
    const char* xdg = env("XDG_DATA_HOME");
    // Base folders must be absolute; anything else is ignored.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/driftlance2";
    std::string home;
    if (const char* h = env("HOME"); h && h[0] == '/') home = h;
    else if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        home = pw->pw_dir;
    return home.empty() ? std::string() : home + "/.local/share/driftlance2";
}

bool PrepareUserDataFolder(const std::string& contentDir, const std::string& userDir,
                           std::string& error) {
    std::error_code ec;
    fs::create_directories(userDir, ec);
    // The folder must be usable for creating files: writable and searchable.
    if (ec || !IsFolder(userDir) || ::access(userDir.c_str(), W_OK | X_OK) != 0) {
        error = "cannot use the folder " + userDir + (ec ? ": " + ec.message() : std::string());
        return false;
    }
    // ownLower allows case-insensitive ASCII matching, so a content entry named "settings.ini" is
    // not linked over the player's copy.
    const std::set<std::string> own = OwnFiles(contentDir, userDir);
    std::set<std::string> ownLower;
    for (const auto& name : own) {
        ownLower.insert(AsciiLower(name));
        const fs::path dst = fs::path(userDir) / name;
        // An earlier version may have linked it: the player needs a file of their own.
        if (IsLink(dst)) fs::remove(dst, ec);
        if (fs::exists(fs::symlink_status(dst, ec))) continue;
        const std::string src = ResolveDataPath(contentDir, "\\" + name);
        // Without an installed default, no copy is made and this is not an error.
        if (FileExists(src) && !CopyOnce(src, dst, error)) return false;
    }
    // Unlike the per-entry steps, failing to list the content folder makes the whole preparation
    // fail.
    fs::directory_iterator it(contentDir, ec);
    if (ec) {
        error = "cannot read the data folder " + contentDir + ": " + ec.message();
        return false;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::string name = it->path().filename().string();
        // Hidden entries are skipped, including the ".name.XXXXXX" and ".name.link<pid>"
        // temporaries of CopyOnce and PlaceLink.
        if (ownLower.count(AsciiLower(name)) || name.starts_with(".")) continue;
        const fs::path dst = fs::path(userDir) / name;
        if (IsLink(dst)) {
            std::error_code rec;
            // A link already pointing at this exact entry is kept; a link to anywhere else is
            // replaced below.
            if (fs::read_symlink(dst, rec) == it->path()) continue;
        } else if (fs::exists(fs::symlink_status(dst, ec))) {
            continue;  // the player's own
        }
        if (!PlaceLink(it->path(), dst, error)) return false;
    }
    // Links into a data folder that no longer has the entry (an older version's content).
    for (fs::directory_iterator u(userDir, ec); !ec && u != fs::directory_iterator(); u.increment(ec)) {
        std::error_code sec;
        // exists follows the link, so it is false exactly when the target is gone.
        if (IsLink(u->path()) && !fs::exists(u->path(), sec)) fs::remove(u->path(), sec);
    }
    return true;
}

// A writable executable folder with data is used as it is. A read-only one becomes the content
// folder. Otherwise the installed folder is found through kInstalledDataFromExe; if that has no
// data either, the executable folder is returned unchanged.
std::string ChooseDataFolder(const std::string& exeDir, const EnvLookup& env, std::string& note) {
    std::string contentDir;
    if (HasGameData(exeDir)) {
        if (::access(exeDir.c_str(), W_OK) == 0) return exeDir;
        contentDir = exeDir;
    } else {
        std::error_code ec;
        const fs::path installed = fs::weakly_canonical(fs::path(exeDir) / kInstalledDataFromExe, ec);
        if (ec || !HasGameData(installed.string())) return exeDir;
        contentDir = installed.string();
    }
    const std::string userDir = UserDataFolder(env);
    // This text is reported when no user folder can be named, since PrepareUserDataFolder is not
    // called then.
    std::string error = "no home folder";
    if (userDir.empty() || !PrepareUserDataFolder(contentDir, userDir, error)) {
        note = "cannot prepare the player's data folder (" + error + "); settings and high scores "
               "will not be kept";
        return contentDir;
    }
    return userDir;
}

// The icon in the data folder wins; otherwise the icon-theme path beside the executable is tried.
std::string WindowIconFile(const std::string& exeDir, const std::string& dataDir) {
    const std::string built = ResolveDataPath(dataDir, "\\Icons\\hicolor\\64x64\\apps\\driftlance2.png");
    if (FileExists(built)) return built;
    const std::string installed = exeDir + "/../share/icons/hicolor/64x64/apps/driftlance2.png";
    return FileExists(installed) ? installed : std::string();
}

}  // namespace dl2
