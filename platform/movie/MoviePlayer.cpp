/*
 * Paces decoded pictures against the caller's clock. Open decodes the first picture and holds it
 * pending. Each Show takes every picture due by then, presents the newest, passes decoded sound to
 * the audio output and decides when the movie is over.
 */
#include "platform/movie/MoviePlayer.h"

#include "platform/Audio.h"

namespace dl2 {

bool MoviePlayer::Open(const std::string& path, std::string& error) {
    Close();
    if (!decoder_.Open(path, error)) return false;
    if (!decoder_.NextPicture()) {
        error = "no picture could be decoded";
        decoder_.Close();
        return false;
    }
    open_ = true;
    pending_ = true;
    ended_ = false;
    framesShown_ = 0;
    shownMs_ = 0;
    shown_.clear();
    // Sound still queued from before is dropped, so the new movie starts with none.
    if (audio_) audio_->ClearPcm();
    return true;
}

void MoviePlayer::Close() {
    if (!open_) return;
    if (audio_) audio_->ClearPcm();
    decoder_.Close();
    open_ = false;
    pending_ = false;
}

void MoviePlayer::FeedSound() {
    std::vector<int16_t> sound = decoder_.TakeSound();
    if (!audio_ || !audio_->IsOpen() || sound.empty()) return;
    if (volume_ < 255)
        for (int16_t& s : sound) s = static_cast<int16_t>(s * volume_ / 255);
    audio_->QueuePcm(sound.data(), sound.size() / 2);
}

bool MoviePlayer::Show(uint64_t ms) {
    if (!open_ || ended_) return false;
    const double now = static_cast<double>(ms);
    bool fresh = false;
    // Take every picture that is due; only the last of them is shown.
    while (pending_ && decoder_.PictureMs() <= now) {
        shown_ = decoder_.Picture();
        shownWidth_ = decoder_.Width();
        shownHeight_ = decoder_.Height();
        shownMs_ = decoder_.PictureMs();
        fresh = true;
        pending_ = decoder_.NextPicture();
    }
    // A next picture due more than kMaxGapMs ahead, say at 15000 when now is 4000, is given up,
    // and the movie ends after the current picture.
    if (pending_ && decoder_.PictureMs() - now > kMaxGapMs) pending_ = false;
    FeedSound();
    if (screen_ && !shown_.empty()) {
        int w = 0, h = 0;
        screen_->SurfaceSize(w, h);
        if (fresh || w != surfaceWidth_ || h != surfaceHeight_) {
            surfaceWidth_ = w;
            surfaceHeight_ = h;
            screen_->Present(shown_.data(), shownWidth_, shownHeight_);
        }
    }
    if (fresh) ++framesShown_;
    // The last picture stays up for its own time, then the movie is over.
    if (!pending_ && now >= shownMs_ + decoder_.FrameMs()) ended_ = true;
    return !ended_;
}

}  // namespace dl2
