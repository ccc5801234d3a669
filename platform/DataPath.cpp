/*
 * Maps the game's backslash-rooted data names onto real paths, and provides file checks, bounded
 * whole-file reading, line splitting and folder listing built on that mapping. When the exact path
 * is missing, each component is matched without regard to case. ResolveDataPath does the mapping
 * through ResolveComponents, which asks FindEntry one folder at a time. ResolveFullPath,
 * DataFileExists and ListDataFolder all go through ResolveDataPath, so a refused name becomes ""
 * and then finds no file or folder. ForEachLine is the one line splitter; SplitLines only collects
 * what it yields.
 */
#include "platform/DataPath.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <system_error>

#include "platform/Ascii.h"

namespace dl2 {

namespace fs = std::filesystem;

namespace {

// The error_code overload does not throw; a failure such as a denied permission reads as not
// existing.
bool Exists(const std::string& p) {
    std::error_code ec;
    return fs::exists(fs::path(p), ec);
}

// Finds an entry of folder whose name equals name without regard to case; the exact name wins,
// otherwise the first in byte order so the choice does not depend on the directory order.
bool FindEntry(const std::string& folder, const std::string& name, std::string& found) {
    std::error_code ec;
    // The exact spelling is tried first, so the folder is listed only when it is missing.
    if (fs::exists(fs::path(folder) / name, ec)) {
        found = name;
        return true;
    }
    std::string want = AsciiLower(name);
    bool any = false;
    fs::directory_iterator it(folder, ec);
    // A missing or unlistable folder gives false, which makes the caller stop matching at this
    // component.
    if (ec) return false;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string entry = it->path().filename().string();
        // For "logo.jpg" with entries "Logo.jpg" and "LOGO.jpg", both match and "LOGO.jpg" wins,
        // since 'O' sorts before 'o'.
        if (AsciiLower(entry) == want && (!any || entry < found)) {
            found = entry;
            any = true;
        }
    }
    return any;
}

// Example: dataDir "/g" and "\Textures\Logo.jpg" become "/Textures/Logo.jpg" with parts Textures
// and Logo.jpg. If "/g/Textures/Logo.jpg" is missing, "/g/TEXTURES/logo.JPG" can be found instead.
std::string ResolveComponents(const std::string& dataDir, const std::string& relative) {
    std::string rel = relative;
    std::replace(rel.begin(), rel.end(), '\\', '/');
    if (rel.empty()) return dataDir;
    if (rel[0] != '/') return "";
    std::vector<std::string> parts;
    size_t start = 0;
    // The `<=` lets the text after the last slash, even when empty, become a part. Empty and "."
    // parts are dropped, so "\a\.\\b" gives a and b.
    while (start <= rel.size()) {
        size_t end = rel.find('/', start);
        if (end == std::string::npos) end = rel.size();
        std::string part = rel.substr(start, end - start);
        // Refused wherever it stands, as in "\a\..\b".
        if (part == "..") return "";
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    bool trailing = rel.back() == '/';
    std::string exact = dataDir;
    for (const auto& p : parts) exact += "/" + p;
    if (trailing) exact += "/";
    if (Exists(exact)) return exact;

    std::string path = dataDir;
    size_t i = 0;
    for (; i < parts.size(); ++i) {
        std::string found;
        // Once a component has no match, the rest is appended as given, so the result names a path
        // that does not exist.
        if (!FindEntry(path, parts[i], found)) break;
        path += "/" + found;
    }
    for (; i < parts.size(); ++i) path += "/" + parts[i];
    // Keeps a folder name such as "\Data\Ships\" ending in a slash.
    if (trailing) path += "/";
    return path;
}

}  // namespace

std::string ResolveDataPath(const std::string& dataDir, const std::string& relative) {
    return ResolveComponents(dataDir, relative);
}

std::string ResolveFullPath(const std::string& dataDir, const std::string& fullName) {
    // "/g\Data\x.ini" under dataDir "/g" resolves "\Data\x.ini". "/gx/y" does not, because the
    // character after the prefix must be a separator, and a name equal to dataDir takes the plain
    // branch.
    if (!dataDir.empty() && fullName.size() > dataDir.size() &&
        fullName.compare(0, dataDir.size(), dataDir) == 0 &&
        (fullName[dataDir.size()] == '\\' || fullName[dataDir.size()] == '/'))
        return ResolveDataPath(dataDir, fullName.substr(dataDir.size()));
    std::string p = fullName;
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

bool FileExists(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    return fs::is_regular_file(fs::path(path), ec);
}

bool DataFileExists(const std::string& dataDir, const std::string& relative) {
    if (relative.empty()) return false;
    return FileExists(ResolveDataPath(dataDir, relative));
}

bool ReadWholeFile(const std::string& path, std::string& contents, size_t maxBytes) {
    // Cleared first, so contents is empty on every false return except a bad stream after a
    // partial read.
    contents.clear();
    if (!FileExists(path)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::error_code ec;
    const auto size = fs::file_size(fs::path(path), ec);
    // When the size cannot be read, only the per-piece check below limits the read.
    if (!ec && size > maxBytes) return false;
    if (!ec) contents.reserve(size_t(size));
    // Read in pieces against the limit all the same: the file may grow while we read.
    char buffer[65536];
    while (in) {
        in.read(buffer, sizeof buffer);
        const size_t got = size_t(in.gcount());
        // contents.size() never exceeds maxBytes here, so the subtraction cannot wrap.
        if (got > maxBytes - contents.size()) {
            contents.clear();
            contents.shrink_to_fit();
            return false;
        }
        contents.append(buffer, got);
    }
    // Reaching the end sets eof and fail, which is normal; only bad marks a read error.
    return !in.bad();
}

void ForEachLine(const std::string& text, const std::function<bool(const std::string&)>& f) {
    std::string line;
    size_t start = 0, n = text.size();
    size_t i = 0;
    while (i < n) {
        char c = text[i];
        // "a\r\nb\rc" yields "a", "b" and "c".
        if (c == '\r' || c == '\n') {
            line.assign(text, start, i - start);
            if (!f(line)) return;
            // The LF of a CR LF pair is skipped, so the pair ends one line, not two.
            if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
            start = ++i;
        } else {
            ++i;
        }
    }
    // The result of f for this last line has no effect, since nothing follows it.
    if (start < n) {
        line.assign(text, start, n - start);
        f(line);
    }
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    ForEachLine(text, [&](const std::string& line) {
        lines.push_back(line);
        return true;
    });
    return lines;
}

std::vector<std::string> ListDataFolder(const std::string& dataDir, const std::string& relativeFolder) {
    std::vector<std::string> names;
    std::string folder = ResolveDataPath(dataDir, relativeFolder);
    if (folder.empty()) return names;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::string name = it->path().filename().string();
        // Names with an empty first character or a leading dot are skipped before the type check.
        if (name.empty() || name[0] == '.') continue;
        std::error_code ec2;
        if (!fs::is_regular_file(it->path(), ec2)) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        std::string la = AsciiLower(a), lb = AsciiLower(b);
        // Ties in lowercase fall back to byte order, so "A.txt" comes before "a.txt" and the order
        // is fixed.
        return la != lb ? la < lb : a < b;
    });
    return names;
}

}  // namespace dl2
