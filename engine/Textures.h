#pragma once
// Texture cache: loads each picture file once, hands out small ids (the position in the list) and
// binds a texture to the device only when the id differs from the one bound last.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/Log.h"
#include "platform/RenderDevice.h"

namespace dl2 {

// A picture file that exists but cannot be decoded.
class PictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // top row first
};

// What a picture may be: its size is checked against these before anything is allocated.
inline constexpr int64_t kMaxPictureSide = 8192;
inline constexpr int64_t kMaxPicturePixels = int64_t(1) << 24;  // 64 MB as RGBA
inline constexpr size_t kMaxPictureFileBytes = size_t(64) << 20;
// Throws PictureError for an empty or too large picture.
void CheckPictureSize(int64_t width, int64_t height);

// Decoders by the file's extension (".jpg"/".jpeg" JPEG, ".dib"/".bmp" Windows bitmap).
Picture DecodeJpeg(const std::string& bytes);
Picture DecodeDib(const std::string& bytes);
Picture LoadPictureFile(const std::string& path);

inline constexpr int TEXTURE_NONE = -1;
inline constexpr int TEXTURE_MISSING = -999;

class TVorak3D_Textures {
public:
    TVorak3D_Textures(ISurface& surface, ILog& log);
    ~TVorak3D_Textures();
    TVorak3D_Textures(const TVorak3D_Textures&) = delete;
    TVorak3D_Textures& operator=(const TVorak3D_Textures&) = delete;

    // Id of the last item named so (without regard to case), or -1.
    int FindTexture(const std::string& name) const;
    // folder + name; an id, or -999 when the file does not exist or cannot be decoded (logged;
    // nothing is added then, and the name is not looked for again until UnloadAll).
    int LoadTexture(const std::string& folder, const std::string& name);
    void SelectTexture(int id);
    // The device's binding is not known (a new frame, or someone else bound a texture): the next
    // SelectTexture sends its choice whatever it is, "none" included.
    void ForgetBinding() { Current = kBindingUnknown; }
    static constexpr int32_t kBindingUnknown = -2;
    void UnloadAll();
    int Count() const { return int(ImageList.size()); }

    struct Item {
        std::string Name;
        int Width = 0, Height = 0;
    };

    int32_t Current = -1;
    std::vector<Item> ImageList;
    std::vector<TextureHandle> TextureList;

private:
    std::unordered_set<std::string> missing_;     // lower-case names found missing or broken
    ISurface& surface_;
    ILog& log_;
};

}  // namespace dl2
