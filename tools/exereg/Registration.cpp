/*
 * Registers the game on Linux by writing two files: an INI-style registry file holding the game's
 * quoted path under a section named after the key path, and a desktop entry for application menus.
 * Register rejects folder names with line breaks and picks both paths with ChooseTargets. It then
 * reads any existing registry file, within type and size limits, and builds both texts.
 * WriteAllAtomically stages both texts in temporary files and renames them only after every one is
 * written and synced. UpdateRegistryText edits the old text line by line, so unrelated lines and
 * their endings survive.
 */
#include "tools/exereg/Registration.h"

#include "platform/Ascii.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace exereg {

namespace fs = std::filesystem;

namespace {

using dl2::AsciiLower;

// Strips only spaces and tabs, not line endings; for example " a=b\t" becomes "a=b", and an
// all-blank string becomes empty.
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    const size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

// XDG base folders must be absolute; anything else is ignored, as the base-directory rules say.
std::string AbsoluteOrEmpty(const char* v) {
    return v && v[0] == '/' ? std::string(v) : std::string();
}

// HOME wins when it is absolute; otherwise the effective user's password entry is used, and empty
// is returned when neither gives an absolute path.
std::string HomeFolder(const EnvLookup& env) {
    std::string home = AbsoluteOrEmpty(env("HOME"));
    if (!home.empty()) return home;
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
        return pw->pw_dir;
    return "";
}

// Reads errno, so it must run before any other call can change it.
std::string ErrnoText(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

// Every line keeps its own ending; the last one may have none.
std::vector<std::string> SplitKeepingEnds(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        lines.push_back(text.substr(start, end - start));
        start = end;
    }
    return lines;
}

// Drops a whole run of trailing '\n' and '\r', so "x\r\n" gives "x"; if the result equals the
// input, the line had no ending.
std::string WithoutEnd(const std::string& line) {
    std::string s = line;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// Needs a leading '[' and a ']' somewhere; any text after ']' still counts as a header here.
bool IsSection(const std::string& trimmed) {
    return trimmed.size() >= 2 && trimmed.front() == '[' && trimmed.find(']') != std::string::npos;
}

}  // namespace

Targets ChooseTargets(bool systemWide, const EnvLookup& env) {
    Targets t;
    if (systemWide) {
        std::string root = AbsoluteOrEmpty(env("DESTDIR"));
        while (!root.empty() && root.back() == '/') root.pop_back();
        t.registryFile = root + "/etc/xdg/driftlance2/registry.ini";
        t.desktopFile = root + "/usr/local/share/applications/driftlance2.desktop";
        return t;
    }
    const std::string home = HomeFolder(env);
    std::string config = AbsoluteOrEmpty(env("XDG_CONFIG_HOME"));
    if (config.empty() && !home.empty()) config = home + "/.config";
    std::string data = AbsoluteOrEmpty(env("XDG_DATA_HOME"));
    if (data.empty() && !home.empty()) data = home + "/.local/share";
    // A path stays empty when neither its XDG variable nor a home folder gives an absolute base;
    // Register treats that as an error.
    if (!config.empty()) t.registryFile = config + "/driftlance2/registry.ini";
    if (!data.empty()) t.desktopFile = data + "/applications/driftlance2.desktop";
    return t;
}

std::string ExeNameValue(const std::string& toolFolder) {
    // Only wraps the path in quotes, with no escaping; "/opt/dl2" gives
    // "\"/opt/dl2/driftlance2\"".
    return "\"" + toolFolder + "/" + kGameFile + "\"";
}

std::string UpdateRegistryText(const std::string& existing, const std::string& value) {
    const std::string keyLine = std::string(kValueName) + "=" + value;
    std::vector<std::string> lines = SplitKeepingEnds(existing);
    // New lines follow the file's own line ending.
    const std::string eol =
        !lines.empty() && lines[0].size() >= 2 && lines[0].ends_with("\r\n") ? "\r\n" : "\n";
    // Headers are compared in lower case, so "[software\quillon\driftlance 2]" matches too.
    const std::string wanted = "[" + AsciiLower(kKeyPath) + "]";

    bool inSection = false;
    // Starts at the header line, so a section with no keys gets the new key right below its
    // header.
    long lastKeyOfSection = -1;  // where a missing key goes: after the section's last key
    long sectionLine = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string t = Trim(WithoutEnd(lines[i]));
        if (IsSection(t)) {
            // Only the first matching section is searched; a later duplicate of it is never
            // edited.
            if (inSection) break;  // our section ended without the key
            inSection = AsciiLower(t) == wanted;
            if (inSection) sectionLine = lastKeyOfSection = static_cast<long>(i);
            continue;
        }
        // Comment lines and lines without '=' do not move lastKeyOfSection, so a new key lands
        // before trailing comments.
        if (!inSection || t.empty() || t[0] == ';' || t[0] == '#') continue;
        const size_t eq = t.find('=');
        if (eq == std::string::npos) continue;
        lastKeyOfSection = static_cast<long>(i);
        // Key names match after trimming and lowering; only the first match is replaced.
        if (AsciiLower(Trim(t.substr(0, eq))) == AsciiLower(kValueName)) {
            const std::string& old = lines[i];
            // The old ending, such as "\r\n", is reused; a final line that had none gets eol.
            const std::string end = old.substr(WithoutEnd(old).size());
            lines[i] = keyLine + (end.empty() ? eol : end);
            std::string out;
            for (const auto& l : lines) out += l;
            return out;
        }
    }
    // The last line of the file may lack its line break; give it one before adding lines.
    if (!lines.empty() && WithoutEnd(lines.back()) == lines.back()) lines.back() += eol;
    if (sectionLine >= 0) {
        // Example: header at 0, key at 1, comment at 2 gives an insert at index 2, before the
        // comment.
        lines.insert(lines.begin() + lastKeyOfSection + 1, keyLine + eol);
    } else {
        // A new header keeps kKeyPath's own case.
        lines.push_back("[" + std::string(kKeyPath) + "]" + eol);
        lines.push_back(keyLine + eol);
    }
    std::string out;
    for (const auto& l : lines) out += l;
    return out;
}

// Example: a"b becomes "a\"b" after the first pass, then "a\\"b" after the second, which doubles
// the backslash.
std::string QuoteExecArgument(const std::string& arg) {
    // Inside double quotes, '"', '`', '$' and '\' take a backslash; always quoting is allowed.
    std::string quoted = "\"";
    for (char c : arg) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    // Then the rules of every string value: a backslash is itself escaped, and '%' would start
    // a field code.
    std::string out;
    for (char c : quoted) {
        if (c == '\\') out += "\\\\";
        else if (c == '%') out += "%%";
        else if (c == '\t') out += "\\t";
        else out += c;
    }
    return out;
}

namespace {

// A plain string value: only backslashes and control characters need escapes.
std::string EscapeString(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\\') out += "\\\\";
        else if (c == '\t') out += "\\t";
        else if (i == 0 && c == ' ') out += "\\s";
        else out += c;
    }
    return out;
}

}  // namespace

// Fixed text, with only TryExec, Exec and Icon depending on the arguments; every line ends in
// "\n".
std::string DesktopEntryText(const std::string& gamePath, const std::string& icon) {
    std::string t;
    t += "[Desktop Entry]\n";
    t += "Type=Application\n";
    t += "Version=1.4\n";
    t += "Name=Driftlance 2\n";
    t += "GenericName=Space Shooter\n";
    t += "Comment=Real-time 3D space shooter: arcade, survival, deathmatch and network matches\n";
    t += "TryExec=" + EscapeString(gamePath) + "\n";
    t += "Exec=" + QuoteExecArgument(gamePath) + "\n";
    t += "Icon=" + EscapeString(icon) + "\n";
    t += "Terminal=false\n";
    // The game's window class, so that docks put its window under this entry.
    t += "StartupWMClass=driftlance2\n";
    t += "Categories=Game;ActionGame;\n";
    t += "Keywords=space;shooter;arcade;deathmatch;\n";
    return t;
}

std::string ChooseIcon(const std::string& toolFolder) {
    const std::string png = toolFolder + "/Icons/hicolor/256x256/apps/driftlance2.png";
    std::error_code ec;
    // The error_code overload does not throw; a missing or unreadable PNG falls back to the themed
    // name.
    return fs::is_regular_file(png, ec) ? png : std::string(kGameFile);
}

// Phase one writes every temporary file, and phase two renames them in input order; cleanUp
// removes each temporary file made so far.
bool WriteAllAtomically(const std::vector<FileWrite>& files, std::string& error) {
    std::vector<std::string> temps;
    auto cleanUp = [&] {
        for (const auto& t : temps) ::unlink(t.c_str());
    };
    for (const auto& f : files) {
        const fs::path target(f.path);
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec) {
            error = "Cannot create the folder " + target.parent_path().string() + ": " + ec.message();
            cleanUp();
            return false;
        }
        // An existing file keeps its permission bits.
        mode_t mode = 0644;
        struct stat st {};
        // Keeps the permission, setuid, setgid and sticky bits; new files get 0644, applied below
        // because mkstemp creates files as 0600.
        if (::stat(f.path.c_str(), &st) == 0) mode = st.st_mode & 07777;
        // Staying in the target's folder keeps the rename on one file system; the dot hides the
        // file, and mkstemp fills in the XXXXXX within temp itself.
        std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
        const int fd = ::mkstemp(temp.data());
        if (fd < 0) {
            error = ErrnoText("Cannot write", f.path);
            cleanUp();
            return false;
        }
        temps.push_back(temp);
        size_t done = 0;
        bool ok = ::fchmod(fd, mode) == 0;
        // Partial writes loop on; EINTR retries, and a zero-byte write counts as failure so the
        // loop cannot spin.
        while (ok && done < f.data.size()) {
            const ssize_t n = ::write(fd, f.data.data() + done, f.data.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) ok = false;
            else done += static_cast<size_t>(n);
        }
        ok = ok && ::fsync(fd) == 0;
        // Saved so that close cannot overwrite the errno of a failed write or fsync.
        const int savedErrno = errno;
        ok = ::close(fd) == 0 && ok;
        if (!ok) {
            errno = savedErrno;
            error = ErrnoText("Cannot write", f.path);
            cleanUp();
            return false;
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (::rename(temps[i].c_str(), files[i].path.c_str()) != 0) {
            error = ErrnoText("Cannot replace", files[i].path);
            // Temporary files from i onward have not been renamed yet and are removed; earlier
            // ones already replaced their targets.
            for (size_t j = i; j < temps.size(); ++j) ::unlink(temps[j].c_str());
            return false;
        }
        // Make the rename durable where the file system allows syncing a folder.
        const int dir = ::open(fs::path(files[i].path).parent_path().c_str(), O_RDONLY | O_DIRECTORY);
        // Failing to open or sync the folder is ignored; the rename itself has already happened.
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return true;
}

int Register(const std::string& toolFolder, bool systemWide, const EnvLookup& env,
             std::string& error) {
    // A line break cannot be held by either file: the value would be cut or forged.
    if (toolFolder.find_first_of("\r\n") != std::string::npos) {
        error = "The folder name contains a line break: " + toolFolder;
        return 1;
    }
    const Targets targets = ChooseTargets(systemWide, env);
    if (targets.registryFile.empty() || targets.desktopFile.empty()) {
        error = "No home folder: set HOME or XDG_CONFIG_HOME and XDG_DATA_HOME";
        return 1;
    }
    std::string existing;
    // Non-blocking, so that a pipe or device in the file's place cannot hold the tool up.
    const int fd = ::open(targets.registryFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        struct stat st {};
        // Our file is a few lines; anything else is not ours to rewrite.
        const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < (1 << 20);
        char buf[4096];
        ssize_t n = 0;
        // The loop ends at end of file, on error, or once 1 MiB is held, which also caps a file
        // that grew after fstat.
        while (regular && (n = ::read(fd, buf, sizeof buf)) != 0 && existing.size() < (1u << 20)) {
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) break;
            existing.append(buf, static_cast<size_t>(n));
        }
        ::close(fd);
        // An oversized or odd file is reported instead of being rewritten.
        if (!regular || n < 0 || existing.size() >= (1u << 20)) {
            error = "Cannot read " + targets.registryFile + " (not a regular file, unreadable or larger than 1 MiB)";
            return 1;
        }
    } else if (errno != ENOENT) {
        error = ErrnoText("Cannot read", targets.registryFile);
        return 1;
    }
    // Left unquoted; each file's helper applies its own quoting.
    const std::string gamePath = toolFolder + "/" + kGameFile;
    const std::vector<FileWrite> files = {
        {targets.registryFile, UpdateRegistryText(existing, ExeNameValue(toolFolder))},
        {targets.desktopFile, DesktopEntryText(gamePath, ChooseIcon(toolFolder))},
    };
    return WriteAllAtomically(files, error) ? 0 : 1;
}

std::string ExecutableFolder() {
    std::error_code ec;
    // Empty when /proc/self/exe cannot be read.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

}  // namespace exereg
