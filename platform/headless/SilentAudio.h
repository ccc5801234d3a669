#pragma once
// Sound output that plays nothing and remembers what it was asked to play: for --headless runs and
// tests. Effects finish at once; the stream plays until stopped or closed.
#include <map>
#include <string>
#include <vector>

#include "platform/Audio.h"

namespace dl2 {

class SilentAudio : public IAudio {
public:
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
    void ClearPcm() override {}
    size_t QueuedPcm() const override { return 0; }

    // Test hooks: the next Open fails with this error (0: it succeeds); files whose path contains
    // `part` fail to load with kAudioUnknownFormat.
    void FailOpen(int error) { failOpen_ = error; }
    void FailLoadsOf(const std::string& part) { failLoad_ = part; }

    // What happened, in order.
    std::vector<std::string> Loaded;  // sample files
    std::vector<std::string> Played;  // sample files, once per play
    std::vector<std::string> Streams;  // stream files opened
    int OpenCount = 0, CloseCount = 0, StreamCloses = 0;
    // The stream open now ("" when none) and whether it plays.
    std::string Stream;
    bool StreamPlaying = false;
    // Last volume set per channel; -1 when never set.
    int Volume(int channel) const;
    // Volume of the last effect played.
    int LastEffectVolume() const { return Volume(lastChannel_); }
    int StreamChannel() const { return channels_; }
    size_t PcmFrames() const { return pcmFrames_; }
    // Largest sample magnitude queued.
    int PcmPeak() const { return pcmPeak_; }

private:
    bool open_ = false;
    int channels_ = 0;
    int error_ = kAudioOk;
    int failOpen_ = 0;
    std::string failLoad_;
    std::map<int, std::string> samples_;
    std::map<int, int> volumes_;
    int lastChannel_ = -1, nextChannel_ = 0;
    size_t pcmFrames_ = 0;
    int pcmPeak_ = 0;
};

}  // namespace dl2
