/*
 * Decodes JPEG and Windows bitmap files into top-row-first RGBA pictures, and keeps the cache that
 * turns them into device textures. LoadPictureFile reads a file within a byte limit and picks a
 * decoder by its extension. Both decoders check the picture's size before they allocate pixels,
 * and they report every failure as PictureError. LoadTexture reuses the id of a name it already
 * has, remembers names that failed so the disk is searched only once, and appends to ImageList and
 * TextureList together so that one index names both. SelectTexture skips the device when the id is
 * already bound, and UnloadAll releases everything and forgets the failed names.
 */
#include "engine/Textures.h"

#include <jpeglib.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "engine/V3DMath.h"
#include "platform/DataPath.h"

namespace dl2 {

namespace {

// pub must stay the first member, because libjpeg hands back a pointer to it and the handlers
// below cast that pointer to the whole struct.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's default handler ends the process; come back here instead.
void JpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    // Jumps back to the setjmp in DecodeJpeg, which destroys the decompressor and throws with the
    // message formatted here.
    longjmp(err->jump, 1);
}

// Warnings and trace messages are dropped instead of being printed.
void JpegSilence(j_common_ptr, int) {}

// A progressive file may hold thousands of scans, each a pass over the whole picture.
constexpr int kMaxJpegScans = 300;

// libjpeg calls this while it decodes; past the scan limit it fails through the same jump as any
// other error.
void JpegProgress(j_common_ptr cinfo) {
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans) {
        auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
        std::snprintf(err->message, sizeof err->message, "more than %d scans", kMaxJpegScans);
        longjmp(err->jump, 1);
    }
}

}  // namespace

// For example, 8192 x 2048 is exactly 2^24 pixels and passes, 8192 x 2049 fails on the pixel
// total, and 0 x 10 fails as empty.
void CheckPictureSize(int64_t width, int64_t height) {
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
        width * height > kMaxPicturePixels)
        throw PictureError("Picture too large or empty: " + std::to_string(width) + " x " +
                           std::to_string(height));
}

Picture DecodeJpeg(const std::string& bytes) {
    Picture pic;
    jpeg_decompress_struct cinfo;
    JpegErrorManager err;
    std::memset(&cinfo, 0, sizeof(cinfo));
    // The error manager must be in place before jpeg_create_decompress, which reports its own
    // failures through it.
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = JpegErrorExit;
    err.pub.emit_message = JpegSilence;
    err.message[0] = 0;
    jpeg_progress_mgr progress;
    std::memset(&progress, 0, sizeof progress);
    progress.progress_monitor = JpegProgress;
    // Nothing with a destructor may live between setjmp and longjmp in this frame but pic, which
    // is only assigned before and after.
    std::vector<uint8_t>* out = &pic.rgba;
    // The first pass returns 0. A later return here comes from a longjmp, after a handler has
    // filled err.message.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        throw PictureError(std::string("JPEG error: ") + err.message);
    }
    jpeg_create_decompress(&cinfo);
    // An empty buffer is refused here instead of being handed to jpeg_mem_src.
    if (bytes.empty()) {
        jpeg_destroy_decompress(&cinfo);
        throw PictureError("JPEG error: empty file");
    }
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    // The monitor is installed before decoding begins, so the scan limit holds for the whole
    // decode.
    cinfo.progress = &progress;
    jpeg_read_header(&cinfo, TRUE);
    // The header's size decides what the decoder allocates: check it first.
    if (int64_t(cinfo.image_width) <= 0 || int64_t(cinfo.image_height) <= 0 ||
        cinfo.image_width > unsigned(kMaxPictureSide) || cinfo.image_height > unsigned(kMaxPictureSide) ||
        int64_t(cinfo.image_width) * int64_t(cinfo.image_height) > kMaxPicturePixels) {
        // Fails through the setjmp cleanup, so the decompressor is destroyed before the throw.
        std::snprintf(err.message, sizeof err.message, "picture too large: %u x %u",
                      cinfo.image_width, cinfo.image_height);
        longjmp(err.jump, 1);
    }
    // The libjpeg-turbo RGBA output gives four bytes per pixel with an opaque alpha, which matches
    // the buffer's size of w x h x 4.
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    // No scaling is requested, so these are the header sizes that were checked above.
    int w = int(cinfo.output_width), h = int(cinfo.output_height);
    out->resize(size_t(w) * size_t(h) * 4);
    while (cinfo.output_scanline < cinfo.output_height) {
        // Each scanline is decoded straight into its own row of the output, top row first.
        JSAMPROW row = out->data() + size_t(cinfo.output_scanline) * size_t(w) * 4;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    pic.width = w;
    pic.height = h;
    return pic;
}

namespace {

// Little-endian; the caller must already have checked that at + 1 lies inside b.
uint32_t U16(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8;
}
uint32_t U32(const std::string& b, size_t at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}

// For example, 0x03E0 gives 5. A zero mask gives 0.
int MaskShift(uint32_t mask) {
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// A channel scaled to 0..255 from wherever its mask puts it, however wide (a mask with gaps
// counts as its span).
uint8_t MaskValue(uint32_t pixel, uint32_t mask) {
    // For example, with mask 0x7C00 the shift is 10 and max is 31. A field of 31 gives (7905 + 15)
    // / 31 = 255, and a field of 16 gives 4095 / 31 = 132.
    if (!mask) return 0;
    int shift = MaskShift(mask);
    uint64_t max = mask >> shift;
    uint64_t v = (pixel & mask) >> shift;
    return uint8_t((v * 255 + max / 2) / max);
}

}  // namespace

Picture DecodeDib(const std::string& b) {
    // A file starts with the 14-byte file header; a bare DIB (no "BM") starts at the info header.
    size_t info = 0;
    size_t bitsAt = 0;
    // Without "BM", bitsAt stays 0 and is worked out below from the header and palette sizes.
    bool fileHeader = b.size() >= 2 && b[0] == 'B' && b[1] == 'M';
    if (fileHeader) {
        if (b.size() < 14 + 40) throw PictureError("Bitmap image is not valid");
        info = 14;
        // In a full file, the pixel offset is read from the file header itself.
        bitsAt = U32(b, 10);
    }
    if (b.size() < info + 40) throw PictureError("Bitmap image is not valid");
    uint32_t headerSize = U32(b, info);
    // A header size above 1024 is refused, which keeps the palette offset near the start of the
    // data.
    if (headerSize < 40 || headerSize > 1024) throw PictureError("Bitmap image is not valid");
    int32_t width = int32_t(U32(b, info + 4));
    int32_t rawHeight = int32_t(U32(b, info + 8));
    uint32_t bpp = U16(b, info + 14);
    uint32_t compression = U32(b, info + 16);
    uint32_t colorsUsed = U32(b, info + 32);
    // INT32_MIN is refused because its negation does not fit in an int32_t.
    if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN)
        throw PictureError("Bitmap image is not valid");
    bool topDown = rawHeight < 0;
    int height = topDown ? -rawHeight : rawHeight;
    CheckPictureSize(width, height);

    uint32_t rMask = 0x00FF0000, gMask = 0x0000FF00, bMask = 0x000000FF;
    size_t paletteAt = info + headerSize;
    // With a 40-byte header, the three masks sit where the palette would start, so the palette
    // offset moves 12 bytes further. Larger headers hold the masks inside themselves.
    if (compression == 3) {  // BI_BITFIELDS: masks follow a 40-byte header
        if (bpp != 16 && bpp != 32) throw PictureError("Bitmap image is not valid");
        if (b.size() < info + 52) throw PictureError("Bitmap image is not valid");
        rMask = U32(b, info + 40);
        gMask = U32(b, info + 44);
        bMask = U32(b, info + 48);
        if (headerSize == 40) paletteAt += 12;
    } else if (compression != 0) {
        throw PictureError("Unsupported bitmap compression");
    } else if (bpp == 16) {
        rMask = 0x7C00, gMask = 0x03E0, bMask = 0x001F;
    }
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        throw PictureError("Unsupported bitmap bit depth");

    std::vector<uint8_t> palette;  // BGRX
    if (bpp <= 8) {
        // A colour count of 0 means a full palette of 2^bpp entries. The palette is padded to 256
        // entries with zeros, so any index a pixel can hold has an entry, and indices past n come
        // out black.
        uint32_t n = colorsUsed ? colorsUsed : (1u << bpp);
        if (n > 256) throw PictureError("Bitmap image is not valid");
        if (b.size() < paletteAt + size_t(n) * 4) throw PictureError("Bitmap image is not valid");
        palette.assign(b.begin() + long(paletteAt), b.begin() + long(paletteAt + size_t(n) * 4));
        palette.resize(256 * 4, 0);
        // In a bare DIB, the pixels follow straight after the palette.
        if (!fileHeader) bitsAt = paletteAt + size_t(n) * 4;
    } else if (!fileHeader) {
        bitsAt = paletteAt;
    }

    // Rows are padded to whole 32-bit words. For example, width 3 at 24 bpp gives 72 bits and a
    // stride of 12 bytes, and width 5 at 1 bpp gives 4 bytes.
    size_t stride = ((size_t(width) * bpp + 31) / 32) * 4;
    // Dividing the bytes left by the stride, instead of multiplying stride by height, keeps the
    // test from overflowing.
    if (bitsAt > b.size() || (b.size() - bitsAt) / stride < size_t(height))
        throw PictureError("Bitmap image is not valid");

    Picture pic;
    pic.width = width;
    pic.height = height;
    pic.rgba.resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y) {
        // Bottom-up files store the last row first, but the output always starts with the top row.
        int srcRow = topDown ? y : height - 1 - y;
        const uint8_t* row = reinterpret_cast<const uint8_t*>(b.data()) + bitsAt + size_t(srcRow) * stride;
        uint8_t* dst = pic.rgba.data() + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < width; ++x, dst += 4) {
            uint8_t r, g, bl;
            if (bpp <= 8) {
                size_t bit = size_t(x) * bpp;
                // The leftmost pixel sits in the high bits of a byte. At 4 bpp, x = 2 reads the
                // high nibble of byte 1 (shift 4) and x = 3 reads its low nibble (shift 0).
                uint32_t idx = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                bl = palette[idx * 4];
                g = palette[idx * 4 + 1];
                r = palette[idx * 4 + 2];
            } else if (bpp == 24) {
                bl = row[x * 3];
                g = row[x * 3 + 1];
                r = row[x * 3 + 2];
            } else {
                // Pixels are little-endian; the masks above then pick out each channel.
                uint32_t p = bpp == 16 ? uint32_t(row[x * 2]) | uint32_t(row[x * 2 + 1]) << 8
                                       : uint32_t(row[x * 4]) | uint32_t(row[x * 4 + 1]) << 8 |
                                             uint32_t(row[x * 4 + 2]) << 16 |
                                             uint32_t(row[x * 4 + 3]) << 24;
                r = MaskValue(p, rMask);
                g = MaskValue(p, gMask);
                bl = MaskValue(p, bMask);
            }
            dst[0] = r;
            dst[1] = g;
            dst[2] = bl;
            dst[3] = 255;  // no transparency: see-through effects are additive
        }
    }
    return pic;
}

Picture LoadPictureFile(const std::string& path) {
    std::string bytes;
    // The read is limited to kMaxPictureFileBytes, so a larger file fails here as if it could not
    // be opened.
    if (!ReadWholeFile(path, bytes, kMaxPictureFileBytes))
        throw PictureError("Cannot open picture file " + path);
    std::string ext;
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    // A dot only counts when it comes after the last slash, so "a.d/b" has no extension. The
    // extension is lower-cased, which makes the match ignore case.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        ext = LowerCase(path.substr(dot));
    if (ext == ".jpg" || ext == ".jpeg") return DecodeJpeg(bytes);
    if (ext == ".dib" || ext == ".bmp") return DecodeDib(bytes);
    throw PictureError("Unknown picture file extension (" + ext + ")");
}

TVorak3D_Textures::TVorak3D_Textures(ISurface& surface, ILog& log) : surface_(surface), log_(log) {
    log_.AddDetail("TDXImageList created");
}

TVorak3D_Textures::~TVorak3D_Textures() {
    // Null handles are skipped; every other handle is released once.
    for (TextureHandle h : TextureList)
        if (h) surface_.Device().ReleaseTexture(h);
}

namespace {
// Only ASCII letters are folded.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}
}  // namespace

int TVorak3D_Textures::FindTexture(const std::string& name) const {
    // Searches from the end, so the last of several items with the same name is the one returned.
    for (size_t i = ImageList.size(); i-- > 0;)
        if (SameNameIgnoringCase(ImageList[i].Name, name)) return int(i);
    return -1;
}

int TVorak3D_Textures::LoadTexture(const std::string& folder, const std::string& name) {
    const int known = FindTexture(name);
    if (known >= 0) return known;
    // The missing set is keyed in lower case, so it ignores case the same way FindTexture does.
    const std::string key = LowerCase(name);
    // Levels ask for the same missing picture once per polygon: look on the disk once.
    if (missing_.count(key)) return TEXTURE_MISSING;
    if (!DataFileExists(folder, name)) {
        log_.AddDetail("Unable to find texture : " + name);
        missing_.insert(key);
        return TEXTURE_MISSING;
    }
    // Decode before adding, so a broken file leaves no item behind; it counts as missing.
    Picture pic;
    try {
        pic = LoadPictureFile(ResolveDataPath(folder, name));
    } catch (const PictureError& e) {
        log_.AddLine("Unable to load texture : " + name + " (" + e.what() + ")");
        missing_.insert(key);
        return TEXTURE_MISSING;
    }
    // The two lists are appended together, so the new id indexes both.
    TextureHandle h = surface_.Device().CreateTexture(pic.width, pic.height, pic.rgba.data());
    ImageList.push_back(Item{name, pic.width, pic.height});
    TextureList.push_back(h);
    const int id = int(ImageList.size()) - 1;
    log_.AddDetail("Texture loaded (" + std::to_string(id) + ") : " + name);
    return id;
}

void TVorak3D_Textures::SelectTexture(int id) {
    // After ForgetBinding, Current is -2, which no id equals, so the next call always reaches the
    // device.
    if (id == Current) return;
    IRenderDevice& dev = surface_.Device();
    // Disabling stage 1 leaves stage 0 as the only texture stage that colours the output.
    dev.SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    // Any id outside the list, TEXTURE_MISSING included, unbinds stage 0 and records -1. Because
    // -999 never equals Current, each such call reaches the device again.
    if (id < 0 || id >= int(ImageList.size())) {
        dev.SetTexture(0, 0);
        Current = -1;
    } else {
        dev.SetTexture(0, TextureList[size_t(id)]);
        Current = id;
    }
}

void TVorak3D_Textures::UnloadAll() {
    Current = -1;
    for (TextureHandle h : TextureList)
        if (h) surface_.Device().ReleaseTexture(h);
    TextureList.clear();
    ImageList.clear();
    // Clearing the failed names lets the next LoadTexture look for them on the disk again.
    missing_.clear();
    log_.AddDetail("All Texture unloaded");
}

}  // namespace dl2
