/*
 * Plays sound effects by file name and one looping music stream through an optional IAudio.
 * InitSound must succeed before anything plays, because every call checks Initialized. Effects are
 * loaded on first request into the first free slot of a fixed table, then found by name. Volumes
 * are stored as percentages, scaled by MasterPercent and rounded, then turned into 0..255 by
 * ToVolume. A failed load shuts the output for the rest of the object's life.
 */
#include "game/sound/Sounds.h"

#include <cmath>

#include "platform/Audio.h"
#include "platform/DataPath.h"
#include "platform/Log.h"
#include "platform/Platform.h"

namespace dl2 {

namespace {
const char* const kCaption = "Driftlance 2";

// Uses the current rounding mode, by default half to even: (60, 100) gives 60, while (50, 25)
// gives 12.5, which rounds to 12.
int PercentOf(int percent, int master) {
    return static_cast<int>(std::nearbyint(percent / 100.0 * master));
}
}  // namespace

QM_Sounds::QM_Sounds(IAudio* audio, IPlatform& platform, ILog& log, std::string dataDir)
    : audio_(audio), platform_(platform), log_(log), dataDir_(std::move(dataDir)) {}

QM_Sounds::~QM_Sounds() {
    // The output is the machine's: the next game in this process may want it.
    if (audio_) audio_->Close();
}

int QM_Sounds::ToVolume(int percent) {
    // Rounded half to even, as the original's floating-point unit did: 30 gives 76, not 77.
    return static_cast<int>(std::nearbyint(static_cast<float>(percent * 2.55)));
}

// The numbers match the AudioError values; numbers outside 0..18 give "Unknown error".
std::string QM_Sounds::ErrorText(int error) {
    switch (error) {
        case 0: return "No errors";
        case 1: return "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first";
        case 2: return "This command failed because FSOUND_Init was not called";
        case 3: return "Error initializing output device";
        case 4: return "The output device is already in use and cannot be reused";
        case 5: return "Playing the sound failed";
        case 6:
            return "Soundcard does not support the features needed for this soundsystem (16bit "
                   "stereo output)";
        case 7: return "Error setting cooperative level for hardware";
        case 8: return "Error creating hardware sound buffer";
        case 9: return "File not found";
        case 10: return "Unknown file format";
        case 11: return "Error loading file";
        case 12: return "Not enough memory or resources";
        case 13: return "The version number of this file format is not supported";
        case 14: return "An invalid parameter was passed to this function";
        case 15: return "Tried to use an EAX command on a non EAX enabled channel or output";
        case 16: return "Failed to allocate a new channel";
        case 17: return "Recording is not supported on this machine";
        case 18: return "Required Mediaplayer codec is not installed";
        default: return "Unknown error";
    }
}

void QM_Sounds::InitSound() {
    Initialized = false;
    if (!audio_) return;
    if (audio_->Open(kChannels)) {
        // Opening resets MasterPercent to 100, so master volumes set earlier are lost;
        // ApplyVolumes must run after InitSound.
        MasterPercent = 100;
        Initialized = true;
        return;
    }
    // LastError is read before Close, which could otherwise replace it.
    platform_.ShowMessage(kCaption, "Error while initializing sound : " + ErrorText(audio_->LastError()));
    audio_->Close();
}

// With dataDir_ "/g/data", "/g/data/Sounds/x.wav" gives "/Sounds/x.wav", keeping its leading
// separator. "/g/database/x" stays unchanged because no separator follows the prefix.
std::string QM_Sounds::Relative(const std::string& file) const {
    if (!dataDir_.empty() && file.size() > dataDir_.size() && file.compare(0, dataDir_.size(), dataDir_) == 0 &&
        (file[dataDir_.size()] == '\\' || file[dataDir_.size()] == '/'))
        return file.substr(dataDir_.size());
    return file;
}

std::string QM_Sounds::PathOf(const std::string& file) const {
    // Sounds live in the data folder; any other name is refused, as ".." is by the data paths.
    const std::string relative = Relative(file);
    // An unchanged name lies outside the data folder, so the empty result makes Exists false.
    if (relative == file) return "";
    return ResolveDataPath(dataDir_, relative);
}

bool QM_Sounds::Exists(const std::string& file) const {
    const std::string path = PathOf(file);
    return !path.empty() && FileExists(path);
}

void QM_Sounds::FailLoad(const std::string& message) {
    platform_.ShowMessage(kCaption, message + ErrorText(audio_->LastError()));
    // The output is shut; nothing may call into it any more.
    audio_->Close();
    Initialized = false;
    MusicChannel = -1;
    MusicStream = 0;
    musicFile_.clear();
}

bool QM_Sounds::LoadSample(int slot, const std::string& file, bool loop) {
    // The slot must be 0..50, and the file must lie in the data folder and exist.
    if (!Initialized || slot < 0 || slot >= kSlots || !Exists(file)) return false;
    const int handle = audio_->LoadSample(PathOf(file), loop);
    if (handle == 0) {
        FailLoad("Error while loading sound: ");
        return false;
    }
    Samples[slot] = handle;
    // The name is stored exactly as given; PlayByName later matches it with a plain string
    // comparison.
    Slots[slot].Name = file;
    log_.AddLine("Loaded sound : " + file);
    return true;
}

int QM_Sounds::EffectVolume() const { return ToVolume(PercentOf(EffectPercent, MasterPercent)); }

int QM_Sounds::PlaySample(int sample) {
    if (!Initialized) return -1;
    const int channel = audio_->PlaySample(sample, EffectVolume());
    if (channel >= 0) audio_->SetVolume(channel, EffectVolume());
    return channel;
}

// Every request is recorded, even with sound off. Past 4096 entries the oldest is dropped.
int QM_Sounds::PlayByName(const std::string& file) {
    requests_.push_back(Relative(file));
    if (requests_.size() > kMaxRequests) requests_.pop_front();
    if (!Initialized) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (Slots[i].Name == file) {
            const int channel = PlaySample(Samples[i]);
            if (channel >= 0 && Initialized) audio_->SetVolume(channel, EffectVolume());
            return i;
        }
    }
    // Only the first free slot is tried: if loading fails there, no other slot is tried.
    for (int i = 0; i < kSlots; ++i) {
        if (!Slots[i].Name.empty()) continue;
        if (LoadSample(i, file, false)) {
            const int channel = PlaySample(Samples[i]);
            if (channel >= 0 && Initialized) audio_->SetVolume(channel, EffectVolume());
        }
        return -1;
    }
    return -1;  // every slot is taken: nothing plays
}

bool QM_Sounds::OpenMusic(const std::string& file) {
    if (!Initialized || !Exists(file)) return false;
    CloseMusic();
    if (!audio_->OpenStream(PathOf(file), true)) {
        FailLoad("Error while loading song: ");
        return false;
    }
    // MusicStream is only a flag here: 1 means a stream is open.
    MusicStream = 1;
    musicFile_ = file;
    return true;
}

void QM_Sounds::StartMusic(int stream) {
    // PlaySong passes MusicStream, which stays 0 when OpenMusic failed, so no stream is started.
    if (!Initialized || stream == 0) return;
    MusicChannel = audio_->PlayStream(ToVolume(PercentOf(MusicPercent, MasterPercent)));
    if (MusicChannel >= 0)
        audio_->SetVolume(MusicChannel, ToVolume(PercentOf(MusicPercent, MasterPercent)));
}

void QM_Sounds::PlaySong(const std::string& file) {
    if (!Initialized) return;
    if (Exists(file)) {
        OpenMusic(file);
        StartMusic(MusicStream);
        log_.AddLine("Now playing : " + file);
    } else {
        log_.AddLine("Unable to find music " + file);
    }
}

void QM_Sounds::CloseMusic() {
    if (!Initialized) return;
    audio_->CloseStream();
    MusicStream = 0;
    musicFile_.clear();
}

// MaxChannels includes the music stream's channel, so the music stops too.
void QM_Sounds::StopAll() {
    if (!Initialized) return;
    const int channels = audio_->MaxChannels();
    for (int c = 0; c < channels; ++c)
        if (audio_->IsPlaying(c)) audio_->Stop(c);
}

// The master and effect percentages are only stored; they take effect on the next effect or music
// start.
void QM_Sounds::SetMasterVolume(int p) { MasterPercent = p; }

void QM_Sounds::SetSoundVolume(int p) { EffectPercent = p; }

void QM_Sounds::SetMusicVolume(int p) {
    MusicPercent = p;
    // Only the music volume is applied at once, to the running music channel.
    if (Initialized && MusicChannel >= 0)
        audio_->SetVolume(MusicChannel, ToVolume(PercentOf(p, MasterPercent)));
}

std::vector<std::string> QM_Sounds::TakeRequests() {
    std::vector<std::string> out(requests_.begin(), requests_.end());
    requests_.clear();
    return out;
}

// Returns empty when no stream is open, because CloseMusic and FailLoad clear musicFile_.
std::string QM_Sounds::MusicFile() const { return Relative(musicFile_); }

}  // namespace dl2
