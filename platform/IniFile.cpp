/*
 * Reads and writes INI profile files. The constructor reads the file's bytes once into text_, and
 * Parse hands SimpleIni a copy in which NUL bytes and lines ScanLines calls Ignored are blanked.
 * Every Read* goes through Parsed::First, which picks the earliest occurrence of a key. Every
 * Write* first checks names with CheckWritable, then builds new text with EditedText, which
 * classifies lines with ScanLines and Classify. It writes that text with WriteFileAtomically and
 * only then parses it again, so text_ and the parsed view always match what the file holds.
 * unreadable_ blocks every write.
 */
#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

// Debian ships SimpleIni's template bodies behind SI_IMPLEMENTATION; instantiating them here
// keeps the library (and the ICU it was built with) out of the link. Plain char, no conversion.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace dl2 {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// Only ASCII letters are folded; bytes outside A..Z compare as they are.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// The same folding SimpleIni's lookups use, so the line found for writing is the one read.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return FoldAscii(x) == FoldAscii(y); });
}

// Only space and tab count as blanks, so a CR inside a line is kept.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

std::string ErrnoText(const std::string& what, const std::string& path) {
    // errno is read here, so callers call this right after the failing call.
    return what + " " + path + ": " + std::strerror(errno);
}

// Ignored lines are a '[' without ']', a line without '=', or one starting with '='; Parse hides
// them from SimpleIni.
enum class LineKind { Blank, Comment, Section, Key, Ignored };

// One line of the file, classified by the rules SimpleIni parses with.
struct Line {
    // All offsets index the whole text given to ScanLines. [begin, contentEnd) is the content and
    // [contentEnd, end) the break of 0, 1 or 2 bytes.
    size_t begin = 0, contentEnd = 0, end = 0;  // end includes the line break
    LineKind kind = LineKind::Ignored;
    // A view into the scanned text. EditedText returns right after its only change of the text, so
    // no view is read after it is changed.
    std::string_view name;                        // section name or key
    size_t valueBegin = 0;                        // key lines: after '=' and the blanks that follow
    bool HasBreak() const { return end > contentEnd; }
};

void Classify(std::string_view text, Line& line) {
    // Example: "  Speed = 5" is a Key named "Speed", with valueBegin at the '5'. "[ Main ]" is a
    // Section named "Main".
    std::string_view s = text.substr(line.begin, line.contentEnd - line.begin);
    size_t i = 0;
    while (i < s.size() && IsBlank(s[i])) ++i;
    if (i == s.size()) {
        line.kind = LineKind::Blank;
        return;
    }
    if (s[i] == ';' || s[i] == '#') {
        line.kind = LineKind::Comment;
        return;
    }
    if (s[i] == '[') {
        size_t close = s.find(']', i + 1);
        if (close == std::string_view::npos) return;  // Ignored
        line.kind = LineKind::Section;
        line.name = Trim(s.substr(i + 1, close - i - 1));
        return;
    }
    // The first '=' splits, so "a=b=c" has key "a" and value "b=c".
    size_t eq = s.find('=', i);
    if (eq == std::string_view::npos || eq == i) return;  // no value, or no key: Ignored
    line.kind = LineKind::Key;
    line.name = Trim(s.substr(i, eq - i));
    size_t v = eq + 1;
    while (v < s.size() && IsBlank(s[v])) ++v;
    // The value range runs from here to contentEnd, trailing blanks included, and that whole range
    // is what a write replaces.
    line.valueBegin = line.begin + v;
}

std::vector<Line> ScanLines(std::string_view text) {
    std::vector<Line> lines;
    // A UTF-8 byte order mark is stepped over so the first line classifies correctly. It stays in
    // the text and is kept on rewrite.
    size_t pos = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    while (pos < text.size()) {
        Line line;
        line.begin = pos;
        size_t e = pos;
        while (e < text.size() && !IsLineBreak(text[e])) ++e;
        line.contentEnd = e;
        // CR LF ends one line as two bytes, and a lone CR or LF as one. The last line may have no
        // break, and then end equals contentEnd.
        if (e < text.size()) e += (text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ? 2 : 1;
        line.end = e;
        Classify(text, line);
        lines.push_back(line);
        pos = e;
    }
    return lines;
}

std::string LineBreakOf(std::string_view text) {
    size_t i = text.find_first_of("\r\n");
    // The first break found decides: "a\r\nb\n" gives CR LF, and text without any break gives LF.
    if (i == std::string_view::npos || text[i] == '\n') return "\n";
    return (i + 1 < text.size() && text[i + 1] == '\n') ? "\r\n" : "\r";
}

bool HasAny(std::string_view s, std::string_view chars) { return s.find_first_of(chars) != std::string_view::npos; }

void CheckWritable(const std::string& section, const std::string& key, const std::string& value) {
    using namespace std::string_view_literals;
    // The explicit length 3 is needed, since a view built from the literal alone would stop at the
    // NUL.
    const std::string_view breaks("\r\n\0", 3);
    if (section.empty() || HasAny(section, breaks) || HasAny(section, "]"sv) || Trim(section) != section)
        throw IniWriteError("Invalid section name \"" + section + "\"");
    // A leading ';' or '#' would read back as a comment and '[' as a section, and an '=' would
    // move the split, so the written key could not be read back.
    if (key.empty() || HasAny(key, breaks) || HasAny(key, "="sv) || Trim(key) != key ||
        key[0] == ';' || key[0] == '#' || key[0] == '[')
        throw IniWriteError("Invalid key name \"" + key + "\"");
    if (HasAny(value, breaks)) throw IniWriteError("Invalid value for key \"" + key + "\": it holds a line break");
}

// The file's text with section/key set to value; see the class comment for where things go.
std::string EditedText(std::string text, const std::string& section, const std::string& key,
                       const std::string& value) {
    const std::string lineBreak = LineBreakOf(text);
    const std::vector<Line> lines = ScanLines(text);
    // inSection holds in every block of the section, because duplicate sections read as one, so a
    // key in a later block is still replaced in place. inFirstBlock holds only in the first block,
    // where new keys go.
    bool inSection = false, inFirstBlock = false;
    size_t insertAfter = lines.size();  // none: the section is new
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        if (line.kind == LineKind::Section) {
            inSection = EqualsNoCase(line.name, section);
            // insertAfter still at lines.size() means no block of the section has been seen yet.
            inFirstBlock = inSection && insertAfter == lines.size();
            // Pointing at the header puts a new key right after it when the first block has no
            // keys.
            if (inFirstBlock) insertAfter = i;
        } else if (line.kind == LineKind::Key && inSection) {
            if (EqualsNoCase(line.name, key)) {
                // Only the value is replaced, so "Speed = 5" set to 7 becomes "Speed = 7" with its
                // spelling and spacing kept.
                text.replace(line.valueBegin, line.contentEnd - line.valueBegin, value);
                return text;
            }
            if (inFirstBlock) insertAfter = i;
        }
    }
    const std::string entry = key + "=" + value + lineBreak;
    if (insertAfter < lines.size()) {
        const Line& after = lines[insertAfter];
        // After a last line without a break, the break is put before the entry.
        text.insert(after.end, after.HasBreak() ? entry : lineBreak + entry);
        return text;
    }
    if (!lines.empty()) {
        const Line& last = lines.back();
        if (!last.HasBreak()) text += lineBreak;
        // Example: "a=1" without a break becomes "a=1\n\n[S]\nk=v\n"; an empty text becomes
        // "[S]\nk=v\n".
        if (last.kind != LineKind::Blank) text += lineBreak;  // a blank line before the new section
    }
    text += "[" + section + "]" + lineBreak + entry;
    return text;
}

// Delphi's StrToInt: optional sign, then decimal digits or "$"/"0x" and hexadecimal digits.
bool ParseInteger(std::string_view s, int32_t& result) {
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    bool hex = false;
    if (i < s.size() && s[i] == '$') {
        hex = true;
        i += 1;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    // A sign or prefix with no digits, or the empty string, fails.
    if (i == s.size()) return false;
    uint64_t v = 0;
    for (; i < s.size(); ++i) {
        char c = s[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        v = v * (hex ? 16 : 10) + uint64_t(digit);
        // Checked after each digit, so v stays below 2^36 and the uint64_t cannot overflow.
        if (v > 0xFFFFFFFFull) return false;
    }
    if (hex) {
        // Hexadecimal covers the full 32 bits: $FFFFFFFF is -1.
        uint32_t bits = uint32_t(v);
        // "-$1" gives 0 - 1 = 0xFFFFFFFF, which is -1.
        if (negative) bits = 0u - bits;
        result = int32_t(bits);
        return true;
    }
    // The limits admit -2147483648 but refuse 2147483648.
    if (negative ? v > 2147483648ull : v > 2147483647ull) return false;
    result = int32_t(negative ? -int64_t(v) : int64_t(v));
    return true;
}

// Owns one descriptor and closes it when destroyed or reset. Release hands it over so the close
// result can be checked.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    void Reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    int Release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view data, const BeforeReplaceHook& beforeReplace) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

    struct stat old {};
    // Looked up before writing so the new file can take the old permission bits.
    const bool exists = ::stat(path.c_str(), &old) == 0;

    // Hidden name in the same folder: rename is atomic only within one file system, and folder
    // listings that skip dot files never show a leftover.
    std::string tempPath;
    FileDescriptor fd;
    // O_EXCL makes each attempt a new file. On EEXIST the next number is tried, up to attempt 100;
    // for "/d/game.ini" and process 42 the first name is "/d/.game.ini.42-0.tmp".
    for (int attempt = 0; fd.Get() < 0; ++attempt) {
        tempPath = (folder / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "-" +
                              std::to_string(attempt) + ".tmp"))
                       .string();
        fd.Reset(::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (fd.Get() < 0 && (errno != EEXIST || attempt >= 100)) throw IniWriteError(ErrnoText("Cannot write", path));
    }

    // On any throw from here to the rename, the half-written or complete temporary file is
    // unlinked.
    struct TempGuard {
        const std::string& name;
        bool armed = true;
        ~TempGuard() {
            if (armed) ::unlink(name.c_str());
        }
    } guard{tempPath};

    // The mask also keeps the setuid, setgid and sticky bits. A failure is ignored.
    if (exists) ::fchmod(fd.Get(), old.st_mode & 07777);  // best effort, as an editor would
    // A short write continues from done, and an interrupted one is retried.
    for (size_t done = 0; done < data.size();) {
        ssize_t n = ::write(fd.Get(), data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw IniWriteError(ErrnoText("Cannot write", path));
        done += size_t(n);
    }
    // The data reaches the disk before the name points to it, so the path never holds a partly
    // written new file.
    if (::fsync(fd.Get()) != 0) throw IniWriteError(ErrnoText("Cannot flush", path));
    // Released first so the destructor does not close the descriptor again. A close error counts
    // as a failed write.
    if (::close(fd.Release()) != 0) throw IniWriteError(ErrnoText("Cannot write", path));

    if (beforeReplace) beforeReplace(tempPath);

    if (::rename(tempPath.c_str(), path.c_str()) != 0) throw IniWriteError(ErrnoText("Cannot replace", path));
    // After the rename the temporary name is gone, so the guard must not unlink it.
    guard.armed = false;

    // Make the rename itself durable; not every file system can sync a folder, and the data is safe.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A failure to open or sync the folder is ignored, since the file itself is already flushed.
    if (dir.Get() >= 0) ::fsync(dir.Get());
}

struct TIniFile::Parsed {
    // Multi-key keeps every occurrence; we choose the first ourselves.
    CSimpleIniA ini{false, true, false};

    // LoadOrder picks the earliest loaded entry, which is the first line in the file even across
    // repeated sections. The pointer lives in ini and is valid until the next Parse.
    const char* First(const std::string& section, const std::string& key) const {
        CSimpleIniA::TNamesDepend values;
        if (!ini.GetAllValues(section.c_str(), key.c_str(), values) || values.empty()) return nullptr;
        return std::min_element(values.begin(), values.end(), CSimpleIniA::Entry::LoadOrder())->pItem;
    }
};

TIniFile::TIniFile(std::string path) : path_(std::move(path)), parsed_(std::make_unique<Parsed>()) {
    std::string text;
    // Non-blocking so that a pipe at the path cannot hang the game; only regular files are read.
    FileDescriptor fd(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) {
        // A missing file or folder reads as empty and may be created by a write. Any other open
        // error, such as a denied permission, marks the file unreadable.
        unreadable_ = errno != ENOENT && errno != ENOTDIR;
    } else {
        struct stat st {};
        // A folder or FIFO at the path is unreadable, so it is neither read nor replaced.
        unreadable_ = ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode);
        char buffer[65536];
        while (!unreadable_) {
            ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) unreadable_ = true;
            if (n <= 0) break;
            text.append(buffer, size_t(n));
        }
        // A read error drops what was read, so no partial content is parsed or later written back.
        if (unreadable_) text.clear();
    }
    Parse(std::move(text));
}

TIniFile::~TIniFile() = default;
TIniFile::TIniFile(TIniFile&&) noexcept = default;
TIniFile& TIniFile::operator=(TIniFile&&) noexcept = default;

void TIniFile::Parse(std::string text) {
    // text_ keeps the real bytes, since EditedText works on them. Only the copy below is altered.
    text_ = std::move(text);
    // parsed_ is null only in an object that was moved from; it is recreated here.
    if (!parsed_) parsed_ = std::make_unique<Parsed>();
    // SimpleIni stops at a NUL byte and lets a '[' line without ']' swallow the lines after it;
    // hand it a copy where such bytes and lines are blanked, so it sees the lines ScanLines sees.
    std::string copy = text_;
    std::replace(copy.begin(), copy.end(), '\0', ' ');
    for (const Line& line : ScanLines(copy)) {
        // Overwriting with blanks keeps every offset and length, so the lines SimpleIni sees line
        // up with ScanLines.
        if (line.kind == LineKind::Ignored) std::fill(copy.begin() + line.begin, copy.begin() + line.contentEnd, ' ');
    }
    parsed_->ini.Reset();
    parsed_->ini.SetMultiKey(true);
    parsed_->ini.SetMultiLine(false);
    parsed_->ini.SetQuotes(false);
    parsed_->ini.SetAllowKeyOnly(false);
    // A failed load leaves nothing parsed, so every read gives its default.
    if (parsed_->ini.LoadData(copy.data(), copy.size()) < 0) parsed_->ini.Reset();
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    const char* found = parsed_ ? parsed_->First(section, key) : nullptr;
    if (!found) return defaultValue;
    std::string value(found);
    // Only one matching pair is removed: "\"x\"" gives x, while a lone quote or "'x\"" stays as it
    // is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue) const {
    int32_t value;
    // A missing key gives "", which fails to parse, so both a missing key and an empty value give
    // the default.
    return ParseInteger(ReadString(section, key, ""), value) ? value : defaultValue;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool defaultValue) const {
    // The default passes through as 1 or 0, so an unparseable value keeps it; "2" reads as true.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const std::string& section) const {
    // GetSectionSize counts keys, so a header with no keys counts as missing.
    return parsed_ && parsed_->ini.GetSectionSize(section.c_str()) > 0;
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
    return parsed_ && parsed_->First(section, key) != nullptr;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> names;
    if (!parsed_) return names;
    CSimpleIniA::TNamesDepend keys;
    parsed_->ini.GetAllKeys(section.c_str(), keys);
    // Sorting by load order gives file order, because GetAllKeys does not keep it.
    keys.sort(CSimpleIniA::Entry::LoadOrder());
    for (const auto& entry : keys) names.emplace_back(entry.pItem);
    return names;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    CheckWritable(section, key, value);
    // Checked after validation, so a bad name is reported even for an unreadable file.
    if (unreadable_) throw IniWriteError("Not rewriting " + path_ + ": it exists but could not be read");
    std::string text = EditedText(text_, section, key, value);
    WriteFileAtomically(path_, text, beforeReplace_);
    // Reparsed only after the write succeeds; when it throws, text_ and the parsed view still
    // match the file.
    Parse(std::move(text));
}

void TIniFile::WriteStrings(const std::string& section,
                            const std::vector<std::pair<std::string, std::string>>& values) {
    // Every pair is checked before any edit, so one bad key writes nothing.
    for (const auto& [key, value] : values) CheckWritable(section, key, value);
    if (unreadable_) throw IniWriteError("Not rewriting " + path_ + ": it exists but could not be read");
    std::string text = text_;
    // Each edit sees the earlier ones, so a key given twice is first inserted and then replaced,
    // and ends with its last value.
    for (const auto& [key, value] : values) text = EditedText(std::move(text), section, key, value);
    WriteFileAtomically(path_, text, beforeReplace_);
    Parse(std::move(text));
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
    // std::to_string gives the plain decimal that ReadInteger reads back; -5 becomes "-5".
    WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

}  // namespace dl2
