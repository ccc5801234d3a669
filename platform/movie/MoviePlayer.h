#pragma once
// Plays a movie file: pictures on a screen at their time, sound into the sound output.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Movie.h"
#include "platform/movie/MovieDecoder.h"

namespace dl2 {

class IAudio;

// Where the pictures go.
class IMovieScreen {
public:
    virtual ~IMovieScreen() = default;
    // Shows a picture (RGBA, top row first) over the whole surface. Called again with the same
    // picture when the surface changed size.
    virtual void Present(const uint8_t* rgba, int width, int height) = 0;
    // The size pictures are scaled to now.
    virtual void SurfaceSize(int& width, int& height) const = 0;
};

class MoviePlayer : public IMoviePlayer {
public:
    // Either may be null: no pictures shown, or no sound.
    MoviePlayer(std::unique_ptr<IMovieScreen> screen, IAudio* audio)
        : screen_(std::move(screen)), audio_(audio) {}
    ~MoviePlayer() override { Close(); }

    bool Open(const std::string& path, std::string& error) override;
    bool Show(uint64_t ms) override;
    void Close() override;
    int FramesShown() const override { return framesShown_; }
    void SetVolume(int volume) override { volume_ = volume < 0 ? 0 : (volume > 255 ? 255 : volume); }

    // A gap this long without a picture ends the movie: a damaged clock must not keep it up.
    static constexpr double kMaxGapMs = 10000;

private:
    void FeedSound();

    std::unique_ptr<IMovieScreen> screen_;
    IAudio* audio_;
    MovieDecoder decoder_;
    bool open_ = false, ended_ = false, pending_ = false;
    std::vector<uint8_t> shown_;
    int shownWidth_ = 0, shownHeight_ = 0;
    double shownMs_ = 0;
    int surfaceWidth_ = 0, surfaceHeight_ = 0;
    int framesShown_ = 0;
    int volume_ = 255;
};

}  // namespace dl2
