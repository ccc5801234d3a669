#pragma once
// Sound output: one-shot samples on free channels and one looping music stream, each channel
// with its own volume 0..255. One implementation over SDL2_mixer, one silent recorder.
#include <cstddef>
#include <cstdint>
#include <string>

namespace dl2 {

// Why the last call failed; the numbers are the ones the game's sound messages are keyed by.
enum AudioError : int {
    kAudioOk = 0,
    kAudioNotInitialized = 2,
    kAudioInitFailed = 3,
    kAudioInUse = 4,
    kAudioPlayFailed = 5,
    kAudioFileNotFound = 9,
    kAudioUnknownFormat = 10,
    kAudioLoadFailed = 11,
    kAudioNoMemory = 12,
    kAudioBadParameter = 14,
    kAudioNoChannel = 16,
};

class IAudio {
public:
    virtual ~IAudio() = default;

    // Starts the output at 44100 Hz stereo with `channels` effect channels.
    virtual bool Open(int channels) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual int LastError() const = 0;

    // A whole sound file in memory: a handle above 0, or 0 when it cannot be loaded.
    virtual int LoadSample(const std::string& path, bool loop) = 0;
    // Plays on a free channel at the volume (0..255): the channel, or -1 when none is free.
    virtual int PlaySample(int sample, int volume) = 0;

    // The music stream, one at a time, read from its file while it plays.
    virtual bool OpenStream(const std::string& path, bool loop) = 0;
    // Starts the open stream at the volume: its channel (the one after the effect channels), or -1.
    virtual int PlayStream(int volume) = 0;
    virtual void CloseStream() = 0;

    // Channels count the effect channels and the stream's.
    virtual int MaxChannels() const = 0;
    virtual bool IsPlaying(int channel) const = 0;
    virtual void Stop(int channel) = 0;
    virtual void SetVolume(int channel, int volume) = 0;  // 0..255

    // A movie's sound: 16-bit stereo frames at 44100 Hz, mixed over everything else as it comes.
    virtual void QueuePcm(const int16_t* frames, size_t count) = 0;
    virtual void ClearPcm() = 0;
    // Frames queued and not yet played.
    virtual size_t QueuedPcm() const = 0;
};

// Output parameters the game asks for.
inline constexpr int kAudioRate = 44100;

}  // namespace dl2
