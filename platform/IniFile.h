#pragma once
// Profile (INI) files as the game's Windows class library read and wrote them: settings, levels,
// ships and high scores. Reading goes through SimpleIni; writing edits the file's own lines so
// that everything else in it (comments, blank lines, spacing, duplicates) stays as it was.
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dl2 {

// A write that did not reach the disk. The file then still holds its old content in full.
class IniWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Called with the temporary file's path after it is complete and flushed, just before it
// replaces the target; lets tests stop a write at its most delicate moment.
using BeforeReplaceHook = std::function<void(const std::string& tempPath)>;

// Replaces the file at path with data so that the path holds either the old or the new content,
// whatever happens: a temporary file in the same folder is written, flushed to disk and renamed
// over the old one. An existing file keeps its permission bits; a new one gets 0666 less the umask.
// Throws IniWriteError; whatever the hook throws passes through. No temporary file is left behind
// except after a crash.
void WriteFileAtomically(const std::string& path, std::string_view data,
                         const BeforeReplaceHook& beforeReplace = {});

// One profile file. The file is read once, when the object is made; a missing or unreadable file
// reads as empty. Bytes are taken as they are (8-bit, no character set conversion); lines end in
// CR LF, LF or a lone CR.
//
// Sections and keys are matched without regard to ASCII letter case; sections that appear twice
// are one section; within a section the first occurrence of a key counts. Blanks around section
// names, keys and values are ignored, and a value enclosed in a pair of double or single quotes
// loses them, as Windows did. Lines starting with ';' or '#' are comments.
//
// Every Write* is on disk before it returns (see WriteFileAtomically) and throws IniWriteError when
// it cannot be: the folder is not writable, the file existed but could not be read (so it is not
// overwritten with what little this object knows), or a name or value would break the file's
// lines (a line break anywhere; '=' or a leading ';', '#' or '[' in a key; ']' in a section; blanks
// around a key or section; an empty key or section). After a failed write the object still reads
// what the file holds. Callers that may ignore a failure (saving settings on close) catch it.
//
// Writing changes the first occurrence of the key in place; a new key goes after the last key of
// the section's first block, a new section at the end of the file. The file keeps its line-break
// style (that of its first line); a file without one gets LF.
class TIniFile {
public:
    explicit TIniFile(std::string path);
    ~TIniFile();
    TIniFile(TIniFile&&) noexcept;
    TIniFile& operator=(TIniFile&&) noexcept;
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return path_; }

    // A key present with an empty value gives "", not the default.
    std::string ReadString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // Decimal with an optional sign, or hexadecimal after "$" or "0x" (up to $FFFFFFFF, which wraps
    // to a negative number); anything else, or a decimal beyond 32 bits, gives the default.
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t defaultValue) const;
    // An integer: 0 is false, any other number true; anything else gives the default.
    bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

    // As the class library had it: a section exists when it holds at least one key.
    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    // Key names of a section in file order, each once, spelled as at its first occurrence.
    std::vector<std::string> ReadSection(const std::string& section) const;

    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int32_t value);
    // Written as 1 or 0.
    void WriteBool(const std::string& section, const std::string& key, bool value);
    // Several keys of one section in one atomic write: the file holds either all of them or none.
    // Each key is placed as WriteString would place it, in the order given.
    void WriteStrings(const std::string& section,
                      const std::vector<std::pair<std::string, std::string>>& values);

    void SetBeforeReplaceHook(BeforeReplaceHook hook) { beforeReplace_ = std::move(hook); }

private:
    struct Parsed;
    void Parse(std::string text);

    std::string path_;
    std::string text_;        // the file's bytes as last read or written
    bool unreadable_ = false;  // the file exists but its content is unknown
    std::unique_ptr<Parsed> parsed_;
    BeforeReplaceHook beforeReplace_;
};

}  // namespace dl2
