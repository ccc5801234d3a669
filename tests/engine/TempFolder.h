#pragma once
// A scratch data folder for one test, removed afterwards.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace dl2::test {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "dl2engineXXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // relative uses slashes, e.g. "Objects/Rock.mesh"; folders are made as needed.
    std::string Write(const std::string& relative, const std::string& bytes) const {
        std::filesystem::path p = std::filesystem::path(path) / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        out << bytes;
        return p.string();
    }
    void MakeFolder(const std::string& relative) const {
        std::filesystem::create_directories(std::filesystem::path(path) / relative);
    }

    std::string path;
};

}  // namespace dl2::test
