#pragma once
// PNG files of RGBA pictures, rows top first.
#include <cstdint>
#include <string>
#include <vector>

namespace dl2 {

// Writes RGB (the alpha is dropped: a screenshot has no transparency).
bool WritePngRgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba);
bool ReadPngRgba(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);

}  // namespace dl2
