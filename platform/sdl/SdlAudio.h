#pragma once
// Sound output over SDL2_mixer. The mixer is one per process: while one SdlAudio is open, opening
// another fails with kAudioInUse.
#include <SDL2/SDL_mixer.h>

#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "platform/Audio.h"

namespace dl2 {

class SdlAudio : public IAudio {
public:
    SdlAudio() = default;
    ~SdlAudio() override;
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool Open(int channels) override;
    void Close() override;
    bool IsOpen() const override { return open_; }
    int LastError() const override { return error_; }
    int LoadSample(const std::string& path, bool loop) override;
    int PlaySample(int sample, int volume) override;
    bool OpenStream(const std::string& path, bool loop) override;
    int PlayStream(int volume) override;
    void CloseStream() override;
    int MaxChannels() const override { return open_ ? channels_ + 1 : 0; }
    bool IsPlaying(int channel) const override;
    void Stop(int channel) override;
    void SetVolume(int channel, int volume) override;
    void QueuePcm(const int16_t* frames, size_t count) override;
    void ClearPcm() override;
    size_t QueuedPcm() const override;

    // The mixer's own volume of a channel (0..128), for tests.
    int MixerVolume(int channel) const;
    // Why the device could not be opened or a file not loaded, as the mixer put it.
    const std::string& Detail() const { return detail_; }

    // Sample files larger than this are refused: a sample is held in memory whole.
    static constexpr long long kMaxSampleBytes = 64LL << 20;
    // A movie may run ahead of its sound by this much; older sound is dropped.
    static constexpr size_t kMaxQueuedFrames = kAudioRate * 4;

private:
    static void PostMix(void* self, Uint8* stream, int len);
    bool Fail(int error);

    bool open_ = false;
    int channels_ = 0;
    int error_ = kAudioOk;
    std::string detail_;
    struct Sample {
        Mix_Chunk* chunk = nullptr;
        bool loop = false;
    };
    std::map<int, Sample> samples_;
    int nextSample_ = 1;
    Mix_Music* music_ = nullptr;
    bool musicLoop_ = true;
    mutable std::mutex pcmLock_;
    std::deque<int16_t> pcm_;  // interleaved left, right
};

}  // namespace dl2
