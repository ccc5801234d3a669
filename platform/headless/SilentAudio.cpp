/*
 * Fakes a sound device. Open sets a number of effect channels, and effects take channels 0 to
 * channels-1 in turn, while the stream sits on the channel numbered channels, one past the last
 * effect. Loads and plays record their files and volumes for tests. A call made before Open, or on
 * a missing file, leaves an error code for LastError.
 */
#include "platform/headless/SilentAudio.h"

#include <filesystem>

namespace dl2 {

bool SilentAudio::Open(int channels) {
    ++OpenCount;
    // A failure set by FailOpen is used once: it is cleared, so the following Open succeeds.
    if (failOpen_ != 0) {
        error_ = failOpen_;
        failOpen_ = 0;
        return false;
    }
    open_ = true;
    // At least one effect channel is kept, so the round robin in PlaySample never takes a
    // remainder by zero.
    channels_ = channels < 1 ? 1 : channels;
    error_ = kAudioOk;
    return true;
}

void SilentAudio::Close() {
    if (!open_) return;
    ++CloseCount;
    CloseStream();
    open_ = false;
    samples_.clear();
}

int SilentAudio::LoadSample(const std::string& path, bool loop) {
    if (!open_) return error_ = kAudioNotInitialized, 0;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return error_ = kAudioFileNotFound, 0;
    if (!failLoad_.empty() && path.find(failLoad_) != std::string::npos)
        return error_ = kAudioUnknownFormat, 0;
    // Handles start at 1 and follow the map's size; Close clears the map, so handles start again
    // at 1.
    const int handle = static_cast<int>(samples_.size()) + 1;
    samples_[handle] = path;
    Loaded.push_back(path);
    error_ = kAudioOk;
    return handle;
}

int SilentAudio::PlaySample(int sample, int volume) {
    if (!open_) return error_ = kAudioNotInitialized, -1;
    auto it = samples_.find(sample);
    if (it == samples_.end()) return error_ = kAudioBadParameter, -1;
    Played.push_back(it->second);
    lastChannel_ = nextChannel_;
    // Round robin: with 3 channels, effects go to 0, 1, 2, 0, and so on.
    nextChannel_ = (nextChannel_ + 1) % channels_;
    volumes_[lastChannel_] = volume;
    return lastChannel_;
}

bool SilentAudio::OpenStream(const std::string& path, bool loop) {
    if (!open_) return error_ = kAudioNotInitialized, false;
    CloseStream();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return error_ = kAudioFileNotFound, false;
    if (!failLoad_.empty() && path.find(failLoad_) != std::string::npos)
        return error_ = kAudioUnknownFormat, false;
    Stream = path;
    Streams.push_back(path);
    error_ = kAudioOk;
    return true;
}

int SilentAudio::PlayStream(int volume) {
    if (!open_) return error_ = kAudioNotInitialized, -1;
    if (Stream.empty()) return error_ = kAudioBadParameter, -1;
    // The stream's volume is kept under the channel numbered channels_, the same number IsPlaying,
    // Stop and StreamChannel use.
    volumes_[channels_] = volume;
    StreamPlaying = true;
    return channels_;
}

void SilentAudio::CloseStream() {
    if (Stream.empty()) return;
    ++StreamCloses;
    Stream.clear();
    StreamPlaying = false;
}

bool SilentAudio::IsPlaying(int channel) const {
    return open_ && channel == channels_ && StreamPlaying;
}

void SilentAudio::Stop(int channel) {
    if (open_ && channel == channels_) StreamPlaying = false;
}

void SilentAudio::SetVolume(int channel, int volume) {
    if (open_ && channel >= 0 && channel <= channels_) volumes_[channel] = volume;
}

void SilentAudio::QueuePcm(const int16_t* frames, size_t count) {
    if (!open_) return;
    pcmFrames_ += count;
    // Frames are stereo, so count frames are count x 2 samples.
    for (size_t i = 0; i < count * 2; ++i) {
        const int v = frames[i] < 0 ? -frames[i] : frames[i];
        if (v > pcmPeak_) pcmPeak_ = v;
    }
}

int SilentAudio::Volume(int channel) const {
    auto it = volumes_.find(channel);
    return it == volumes_.end() ? -1 : it->second;
}

}  // namespace dl2
