/*
 * Moves pictures between memory and PNG files through libpng's simplified png_image interface.
 * WritePngRgb packs four-byte pixels into three-byte ones before writing. ReadPngRgba asks libpng
 * to convert whatever the file holds into four bytes per pixel.
 */
#include "platform/gl/PngFile.h"

#include <png.h>

#include <cstring>

namespace dl2 {

bool WritePngRgb(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    // Rejects an empty size or a buffer shorter than width x height x 4 bytes; for example, a 2x2
    // picture needs at least 16 bytes.
    if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4) return false;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (size_t i = 0, n = size_t(width) * size_t(height); i < n; ++i) {
        rgb[i * 3 + 0] = rgba[i * 4 + 0];
        rgb[i * 3 + 1] = rgba[i * 4 + 1];
        rgb[i * 3 + 2] = rgba[i * 4 + 2];
    }
    // A row stride of 0 lets libpng take rows as packed width x 3 bytes, top row first.
    int ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr);
    png_image_free(&image);
    return ok != 0;
}

bool ReadPngRgba(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The format is set before PNG_IMAGE_SIZE so the buffer is sized for RGBA, width x height x 4
    // bytes, whatever the file stores.
    image.format = PNG_FORMAT_RGBA;
    rgba.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    // Width and height are written only once the whole read has succeeded.
    width = int(image.width);
    height = int(image.height);
    return true;
}

}  // namespace dl2
