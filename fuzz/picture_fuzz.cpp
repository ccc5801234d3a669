// Picture files: the JPEG and Windows bitmap decoders, whatever the bytes.
#include <cstdint>
#include <string>

#include "engine/Textures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (auto decode : {&dl2::DecodeJpeg, &dl2::DecodeDib}) {
        try {
            const dl2::Picture p = decode(bytes);
            if (p.rgba.size() != size_t(p.width) * size_t(p.height) * 4) __builtin_trap();
        } catch (const dl2::PictureError&) {
        }
    }
    return 0;
}
