/*
 * Builds picture files in memory for the texture tests: a JPEG from raw RGB rows through libjpeg's
 * memory destination, and a Windows bitmap assembled field by field with little-endian writers.
 * MakeDib writes a 40-byte info header, then the palette, then the caller's rows as they are, so
 * padding and row order are the caller's job.
 */
#pragma once
// Small picture files made in memory for the texture tests.
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace dl2::test {

// rgb: width*height*3 bytes, top row first.
inline std::string MakeJpeg(int width, int height, const std::vector<uint8_t>& rgb) {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer and grows it as needed; the buffer is copied into a
    // string and then released with free.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    // Quality 100 keeps decoded colours close to the input, so tests can compare pixels within a
    // small margin.
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        // rgb must hold width*height*3 bytes, which is never checked; the const_cast only fits the
        // non-const JSAMPROW type.
        JSAMPROW row = const_cast<uint8_t*>(rgb.data()) + size_t(c.next_scanline) * size_t(width) * 3;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

inline std::string SolidJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < width * height; ++i) rgb.insert(rgb.end(), {r, g, b});
    return MakeJpeg(width, height, rgb);
}

inline void Put16(std::string& s, uint32_t v) {
    // Writes the low byte first, little-endian as the bitmap format needs.
    s += char(v & 255);
    s += char((v >> 8) & 255);
}
inline void Put32(std::string& s, uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// Windows bitmap file. pixels are rows as stored (already padded), bottom-up when height > 0.
inline std::string MakeDib(int width, int height, int bpp, const std::vector<uint32_t>& paletteBGR,
                           const std::string& rows, bool fileHeader = true) {
    std::string info;
    Put32(info, 40);
    Put32(info, uint32_t(width));
    // A negative height passes through as its two's-complement value, which marks the rows as
    // top-down.
    Put32(info, uint32_t(height));
    Put16(info, 1);
    Put16(info, uint32_t(bpp));
    Put32(info, 0);
    Put32(info, uint32_t(rows.size()));
    Put32(info, 2835);
    Put32(info, 2835);
    Put32(info, uint32_t(paletteBGR.size()));
    Put32(info, 0);
    // Each palette entry is written as a 32-bit little-endian value, so 0x00RRGGBB lands as the
    // bytes B, G, R, 0.
    for (uint32_t c : paletteBGR) Put32(info, c);
    std::string out;
    if (fileHeader) {
        out = "BM";
        // Worked size: a 3x2 8-bit file with three palette entries has a 52-byte info block and 8
        // row bytes, so the pixels start at 66 and the file is 74 bytes.
        Put32(out, uint32_t(14 + info.size() + rows.size()));
        Put32(out, 0);
        Put32(out, uint32_t(14 + info.size()));
    }
    return out + info + rows;
}

}  // namespace dl2::test
