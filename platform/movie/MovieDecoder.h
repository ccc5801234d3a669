#pragma once
// Reads a movie file with FFmpeg: pictures one after another as RGBA at the movie's own size, and
// its sound as 16-bit stereo at 44100 Hz. Every call is bounded: a damaged file ends early.
#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

namespace dl2 {

class MovieDecoder {
public:
    MovieDecoder() = default;
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    // false and the reason when the file is no movie with pictures.
    bool Open(const std::string& path, std::string& error);
    void Close();

    // Reads on to the next picture; false at the end of the movie or when it cannot go on.
    bool NextPicture();
    // The last picture: width x height x 4 bytes, top row first, and when it is due.
    const std::vector<uint8_t>& Picture() const { return rgba_; }
    int Width() const { return width_; }
    int Height() const { return height_; }
    double PictureMs() const { return pictureMs_; }
    // How long one picture stays up.
    double FrameMs() const { return frameMs_; }

    bool HasSound() const { return audioCtx_ != nullptr; }
    // Sound decoded so far and not yet taken: interleaved left/right samples.
    std::vector<int16_t> TakeSound();

    // Largest picture side accepted; a header claiming more is refused.
    static constexpr int kMaxSide = 4096;
    // Packets read in search of one picture before the file counts as broken.
    static constexpr int kMaxPacketsPerPicture = 4000;
    // Sound kept when nobody takes it.
    static constexpr size_t kMaxSoundFrames = 44100 * 10;

private:
    bool ConvertPicture();
    void DecodeSound(const AVPacket* packet);

    AVFormatContext* format_ = nullptr;
    AVCodecContext* videoCtx_ = nullptr;
    AVCodecContext* audioCtx_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVFrame* soundFrame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* sws_ = nullptr;
    SwrContext* swr_ = nullptr;
    int videoStream_ = -1, audioStream_ = -1;
    bool endOfFile_ = false;
    int width_ = 0, height_ = 0;
    double pictureMs_ = 0, frameMs_ = 40;
    int64_t startPts_ = 0;
    bool havePicture_ = false;
    std::vector<uint8_t> rgba_, scratch_;
    std::vector<int16_t> sound_;
};

}  // namespace dl2
