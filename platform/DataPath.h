#pragma once
// Data files are named as the Windows game named them: the data folder followed by a relative
// path that begins with a backslash ("\Textures\Logo.jpg"). Every file access goes through here.
#include <functional>
#include <string>
#include <vector>

namespace dl2 {

// Linux path of dataDir + relative. Backslashes become slashes; when the exact path does not exist
// each component is matched without regard to letter case. A relative path that does not begin
// with a separator, or that contains "..", is refused: the result is "" (a path that never exists).
// The empty relative path names the data folder itself.
std::string ResolveDataPath(const std::string& dataDir, const std::string& relative);

// A full name built as dataDir + relative (what the game passes around as "file names"). When it
// starts with dataDir followed by a separator it is resolved as above; any other name is a path
// of the file system and only has its backslashes turned into slashes.
std::string ResolveFullPath(const std::string& dataDir, const std::string& fullName);

// True for an existing regular file; a folder (and so the empty name) is not a file.
bool DataFileExists(const std::string& dataDir, const std::string& relative);
bool FileExists(const std::string& path);

// Whole file as bytes; false when it cannot be opened or is larger than maxBytes.
inline constexpr size_t kMaxReadBytes = size_t(64) << 20;
bool ReadWholeFile(const std::string& path, std::string& contents, size_t maxBytes = kMaxReadBytes);

// Lines as a Windows string list reads them: CR LF, LF and a lone CR each end a line; a last line
// without a break counts, an empty text has no lines.
std::vector<std::string> SplitLines(const std::string& text);
// The same lines one at a time, without holding them all; f returns false to stop.
void ForEachLine(const std::string& text, const std::function<bool(const std::string&)>& f);

// Names of the regular files in a data folder ("\Data\Ships\"), sorted by name without regard to
// case. Names beginning with "." are left out. Empty when the folder does not exist.
std::vector<std::string> ListDataFolder(const std::string& dataDir, const std::string& relativeFolder);

}  // namespace dl2
