#pragma once
// A scratch folder for the fuzz targets that read through files, made once per process.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace dl2::fuzz {

inline const std::string& ScratchFolder() {
    static const std::string path = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "dl2fuzzXXXXXX").string();
        const char* made = mkdtemp(pattern.data());
        return std::string(made ? made : "/tmp");
    }();
    return path;
}

// Writes bytes to folder/relative (slashes), making folders as needed; the full path.
inline std::string WriteFile(const std::string& folder, const std::string& relative,
                             const uint8_t* data, size_t size) {
    const std::filesystem::path p = std::filesystem::path(folder) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return p.string();
}

}  // namespace dl2::fuzz
