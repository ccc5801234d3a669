/*
 * Plays sound through SDL_mixer. Open claims the process-wide mixer, starts SDL audio and a
 * fixed-format stereo device, and registers PostMix so that PCM queued by QueuePcm is added onto
 * every mixed buffer. Samples are decoded into memory under integer handles and played on the
 * first idle mixer channel. One music stream lives apart and is addressed as channel number
 * channels_, one past the last mixer channel. Close undoes Open in reverse and frees every sample.
 */
#include "platform/sdl/SdlAudio.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

namespace dl2 {

namespace {
// SDL_mixer keeps one device for the whole process.
std::atomic<bool> g_mixerTaken{false};

// Maps 0..255 onto the mixer's 0..MIX_MAX_VOLUME (128) with rounding: 255 gives (32640+127)/255 =
// 128, and 100 gives (12800+127)/255 = 50.
int ToMixerVolume(int volume) {
    volume = std::clamp(volume, 0, 255);
    return (volume * MIX_MAX_VOLUME + 127) / 255;
}
}  // namespace

SdlAudio::~SdlAudio() { Close(); }

// Returns false so callers can write return Fail(code), or return Fail(code), 0 or -1 with the
// comma operator for int results.
bool SdlAudio::Fail(int error) {
    error_ = error;
    detail_ = Mix_GetError();
    return false;
}

bool SdlAudio::Open(int channels) {
    if (open_) return true;
    // exchange sets the flag and returns the old value, so when two opens race only one sees
    // false; each failure path below clears the flag again so a later Open can retry.
    if (g_mixerTaken.exchange(true)) return Fail(kAudioInUse);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        g_mixerTaken = false;
        return Fail(kAudioInitFailed);
    }
    // The format is fixed so that a movie's sound can be mixed in as it is.
    if (Mix_OpenAudioDevice(kAudioRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
        // Fail reads the mixer's message before the subsystem is quit.
        Fail(kAudioInitFailed);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        g_mixerTaken = false;
        return false;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    // At least one mixer channel, even for a request of 0 or less; MaxChannels then reports
    // channels_ + 1 to include the stream.
    channels_ = std::max(1, channels);
    Mix_AllocateChannels(channels_);
    Mix_Volume(-1, MIX_MAX_VOLUME);
    Mix_VolumeMusic(MIX_MAX_VOLUME);
    // From here PostMix runs on the audio thread with this pointer, so the object must stay alive
    // until Close unregisters it; the destructor calls Close.
    Mix_SetPostMix(&SdlAudio::PostMix, this);
    open_ = true;
    error_ = kAudioOk;
    return true;
}

void SdlAudio::Close() {
    if (!open_) return;
    // All channels and the stream are halted and the hook removed before any chunk is freed, so no
    // buffer is mixed from freed memory.
    Mix_HaltChannel(-1);
    CloseStream();
    Mix_SetPostMix(nullptr, nullptr);
    for (auto& [handle, s] : samples_) Mix_FreeChunk(s.chunk);
    samples_.clear();
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ClearPcm();
    open_ = false;
    channels_ = 0;
    g_mixerTaken = false;
}

int SdlAudio::LoadSample(const std::string& path, bool loop) {
    // Returns 0 on failure, which is never a valid handle because nextSample_ starts at 1.
    if (!open_) return Fail(kAudioNotInitialized), 0;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return Fail(kAudioFileNotFound), 0;
    const auto size = std::filesystem::file_size(path, ec);
    // A file_size error also counts as kAudioNoMemory. The limit is 64 MiB, so a 70 MB file is
    // refused before it is decoded.
    if (ec || size > static_cast<uintmax_t>(kMaxSampleBytes)) return Fail(kAudioNoMemory), 0;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) return Fail(kAudioUnknownFormat), 0;
    // Handles only grow and are not reused, even after Close empties samples_.
    const int handle = nextSample_++;
    samples_[handle] = {chunk, loop};
    error_ = kAudioOk;
    return handle;
}

int SdlAudio::PlaySample(int sample, int volume) {
    if (!open_) return Fail(kAudioNotInitialized), -1;
    auto it = samples_.find(sample);
    if (it == samples_.end()) return Fail(kAudioBadParameter), -1;
    // The volume is set before the sound starts, or its first buffer could mix at the volume the
    // channel had before. Only this thread starts channels, so a free one stays free.
    int channel = -1;
    // Takes the lowest idle channel; when all are busy the new sound is refused rather than
    // cutting one off.
    for (int c = 0; c < channels_ && channel < 0; ++c)
        if (!Mix_Playing(c)) channel = c;
    if (channel < 0) return Fail(kAudioNoChannel), -1;
    Mix_Volume(channel, ToMixerVolume(volume));
    // A loop count of -1 repeats forever; 0 plays once.
    if (Mix_PlayChannel(channel, it->second.chunk, it->second.loop ? -1 : 0) < 0)
        return Fail(kAudioPlayFailed), -1;
    return channel;
}

bool SdlAudio::OpenStream(const std::string& path, bool loop) {
    if (!open_) return Fail(kAudioNotInitialized);
    // The old stream is halted and freed even if the new path then fails, which leaves no stream
    // at all.
    CloseStream();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return Fail(kAudioFileNotFound);
    music_ = Mix_LoadMUS(path.c_str());
    if (!music_) return Fail(kAudioUnknownFormat);
    musicLoop_ = loop;
    error_ = kAudioOk;
    return true;
}

int SdlAudio::PlayStream(int volume) {
    if (!open_) return Fail(kAudioNotInitialized), -1;
    if (!music_) return Fail(kAudioBadParameter), -1;
    Mix_VolumeMusic(ToMixerVolume(volume));
    // Here -1 loops forever and 1 plays once. The returned channels_ is the stream's channel
    // number, which IsPlaying, Stop and SetVolume accept.
    if (Mix_PlayMusic(music_, musicLoop_ ? -1 : 1) != 0) return Fail(kAudioPlayFailed), -1;
    return channels_;
}

void SdlAudio::CloseStream() {
    if (!music_) return;
    Mix_HaltMusic();
    Mix_FreeMusic(music_);
    music_ = nullptr;
}

bool SdlAudio::IsPlaying(int channel) const {
    // Valid numbers run from 0 to channels_. With 8 mixer channels, 0..7 are samples, 8 is the
    // stream and 9 is ignored.
    if (!open_ || channel < 0 || channel > channels_) return false;
    if (channel == channels_) return Mix_PlayingMusic() != 0;
    return Mix_Playing(channel) != 0;
}

void SdlAudio::Stop(int channel) {
    if (!open_ || channel < 0 || channel > channels_) return;
    if (channel == channels_)
        Mix_HaltMusic();
    else
        Mix_HaltChannel(channel);
}

void SdlAudio::SetVolume(int channel, int volume) {
    if (!open_ || channel < 0 || channel > channels_) return;
    if (channel == channels_)
        Mix_VolumeMusic(ToMixerVolume(volume));
    else
        Mix_Volume(channel, ToMixerVolume(volume));
}

int SdlAudio::MixerVolume(int channel) const {
    if (!open_ || channel < 0 || channel > channels_) return -1;
    return channel == channels_ ? Mix_VolumeMusic(-1) : Mix_Volume(channel, -1);
}

void SdlAudio::QueuePcm(const int16_t* frames, size_t count) {
    if (!open_) return;
    std::lock_guard<std::mutex> lock(pcmLock_);
    // count is in frames of a left and a right value, so 1024 frames add 2048 values.
    pcm_.insert(pcm_.end(), frames, frames + count * 2);
    // Keeps only the newest kMaxQueuedFrames frames by dropping the oldest values from the front.
    if (pcm_.size() > kMaxQueuedFrames * 2)
        pcm_.erase(pcm_.begin(), pcm_.begin() + static_cast<long>(pcm_.size() - kMaxQueuedFrames * 2));
}

void SdlAudio::ClearPcm() {
    std::lock_guard<std::mutex> lock(pcmLock_);
    pcm_.clear();
}

size_t SdlAudio::QueuedPcm() const {
    std::lock_guard<std::mutex> lock(pcmLock_);
    return pcm_.size() / 2;
}

// Runs on SDL's audio thread after the mixer has filled the buffer. The device was opened as
// native-order signed 16-bit stereo, so the bytes are read as int16 values. Queued values are
// added with saturation: 30000 + 5000 gives 32767 instead of wrapping. The values used are erased
// and the rest waits for the next buffer. When less is queued than the buffer holds, the tail
// keeps only the mixer's sound.
void SdlAudio::PostMix(void* self, Uint8* stream, int len) {
    auto& audio = *static_cast<SdlAudio*>(self);
    std::lock_guard<std::mutex> lock(audio.pcmLock_);
    if (audio.pcm_.empty()) return;
    auto* out = reinterpret_cast<int16_t*>(stream);
    const size_t n = std::min(audio.pcm_.size(), static_cast<size_t>(len) / sizeof(int16_t));
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<int16_t>(std::clamp(out[i] + audio.pcm_[i], -32768, 32767));
    audio.pcm_.erase(audio.pcm_.begin(), audio.pcm_.begin() + static_cast<long>(n));
}

}  // namespace dl2
