#pragma once
// What a movie codec module offers: the decoder behind MovieDecoder. It lives in a library of its
// own (libdl2movie.so) that the game loads only while a movie plays, so the game itself does not
// carry FFmpeg and its hundred libraries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dl2 {

// Largest picture side accepted; a header claiming more is refused.
inline constexpr int kMovieMaxSide = 4096;
// Packets read in search of one picture before the file counts as broken.
inline constexpr int kMovieMaxPacketsPerPicture = 4000;
// Sound kept when nobody takes it.
inline constexpr size_t kMovieMaxSoundFrames = 44100 * 10;

class IMovieCodec {
public:
    virtual ~IMovieCodec() = default;
    virtual bool Open(const std::string& path, std::string& error) = 0;
    virtual void Close() = 0;
    virtual bool NextPicture() = 0;
    virtual const std::vector<uint8_t>& Picture() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual double PictureMs() const = 0;
    virtual double FrameMs() const = 0;
    virtual bool HasSound() const = 0;
    virtual std::vector<int16_t> TakeSound() = 0;
};

// The module's one entry point: a new codec, or null when the module was built for another
// version of this interface.
inline constexpr int kMovieCodecVersion = 1;
inline constexpr const char* kMovieCodecEntry = "dl2_create_movie_codec";
inline constexpr const char* kMovieCodecFile = "libdl2movie.so";
using MovieCodecFactory = IMovieCodec* (*)(int version);

}  // namespace dl2
