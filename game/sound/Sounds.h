#pragma once
// Sound effects by file name and one looping music stream. Effects are loaded into a fixed table
// on first use and played from it afterwards; volumes are percentages scaled by the master volume.
#include <array>
#include <deque>
#include <string>
#include <vector>

namespace dl2 {

class IAudio;
class IPlatform;
class ILog;

struct QM3D_sound {
    std::string Name;  // file of the sample in this slot; empty: the slot is free
};

class QM_Sounds {
public:
    static constexpr int kSlots = 51;
    static constexpr int kChannels = 64;

    // audio may be null (a machine without a sound layer): then nothing ever plays.
    QM_Sounds(IAudio* audio, IPlatform& platform, ILog& log, std::string dataDir);
    ~QM_Sounds();
    QM_Sounds(const QM_Sounds&) = delete;
    QM_Sounds& operator=(const QM_Sounds&) = delete;

    void InitSound();
    bool LoadSample(int slot, const std::string& file, bool loop);
    int PlaySample(int sample);
    int PlayByName(const std::string& file);
    bool OpenMusic(const std::string& file);
    void StartMusic(int stream);
    void PlaySong(const std::string& file);
    void CloseMusic();
    void StopAll();
    void SetMasterVolume(int p);
    void SetSoundVolume(int p);
    void SetMusicVolume(int p);

    // Effect names asked for since the last call (data-folder names when they lie in it), oldest
    // first; at most kMaxRequests are kept.
    std::vector<std::string> TakeRequests();
    // The file of the open music stream, named like the requests; empty when none is open.
    std::string MusicFile() const;

    // Volume 0..255 for a percentage: 100 gives 255, 50 gives 128.
    static int ToVolume(int percent);
    // The text shown for an error number of the sound output.
    static std::string ErrorText(int error);

    static constexpr size_t kMaxRequests = 4096;

    int MusicChannel = -1;
    int MusicPercent = 0;
    int EffectPercent = 0;
    int MasterPercent = 0;
    std::array<int, kSlots> Samples{};
    std::array<QM3D_sound, kSlots> Slots;
    int MusicStream = 0;
    bool Initialized = false;

private:
    std::string Relative(const std::string& file) const;
    std::string PathOf(const std::string& file) const;
    bool Exists(const std::string& file) const;
    // A load failed: the message, then the output is shut and stays shut.
    void FailLoad(const std::string& message);
    int EffectVolume() const;

    IAudio* audio_;
    IPlatform& platform_;
    ILog& log_;
    std::string dataDir_;
    std::string musicFile_;
    std::deque<std::string> requests_;
};

}  // namespace dl2
