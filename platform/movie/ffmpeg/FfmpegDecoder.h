#pragma once
// Reads a movie file with FFmpeg: pictures one after another as RGBA at the movie's own size, and
// its sound as 16-bit stereo at 44100 Hz. Every call is bounded: a damaged file ends early.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/movie/MovieCodec.h"

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;

namespace dl2 {

class FfmpegDecoder : public IMovieCodec {
public:
    FfmpegDecoder() = default;
    ~FfmpegDecoder() override;
    FfmpegDecoder(const FfmpegDecoder&) = delete;
    FfmpegDecoder& operator=(const FfmpegDecoder&) = delete;

    bool Open(const std::string& path, std::string& error) override;
    void Close() override;
    bool NextPicture() override;
    const std::vector<uint8_t>& Picture() const override { return rgba_; }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    double PictureMs() const override { return pictureMs_; }
    double FrameMs() const override { return frameMs_; }
    bool HasSound() const override { return audioCtx_ != nullptr; }
    std::vector<int16_t> TakeSound() override;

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
