#pragma once
// Reads a movie file: pictures one after another as RGBA at the movie's own size, and its sound as
// 16-bit stereo at 44100 Hz. The decoding itself is done by the movie codec module, loaded on
// Open and let go on Close, so its libraries take memory only while a movie plays.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/movie/MovieCodec.h"

namespace dl2 {

class MovieDecoder {
public:
    MovieDecoder() = default;
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    // false and the reason when the file is no movie with pictures, or no codec module is found.
    bool Open(const std::string& path, std::string& error);
    void Close();

    // Reads on to the next picture; false at the end of the movie or when it cannot go on.
    bool NextPicture() { return codec_ && codec_->NextPicture(); }
    // The last picture: width x height x 4 bytes, top row first, and when it is due.
    const std::vector<uint8_t>& Picture() const { return codec_ ? codec_->Picture() : none_; }
    int Width() const { return codec_ ? codec_->Width() : 0; }
    int Height() const { return codec_ ? codec_->Height() : 0; }
    double PictureMs() const { return codec_ ? codec_->PictureMs() : 0; }
    // How long one picture stays up.
    double FrameMs() const { return codec_ ? codec_->FrameMs() : 40; }

    bool HasSound() const { return codec_ && codec_->HasSound(); }
    // Sound decoded so far and not yet taken: interleaved left/right samples.
    std::vector<int16_t> TakeSound() { return codec_ ? codec_->TakeSound() : std::vector<int16_t>(); }

    static constexpr int kMaxSide = kMovieMaxSide;
    static constexpr int kMaxPacketsPerPicture = kMovieMaxPacketsPerPicture;
    static constexpr size_t kMaxSoundFrames = kMovieMaxSoundFrames;

    // Where the codec module is looked for, first found first: beside the program, then where an
    // installed game keeps its libraries.
    static std::vector<std::string> ModuleCandidates(const std::string& programFolder);

private:
    bool LoadModule(std::string& error);
    void UnloadModule();

    void* module_ = nullptr;
    std::unique_ptr<IMovieCodec> codec_;
    std::vector<uint8_t> none_;
};

}  // namespace dl2
