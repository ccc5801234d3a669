#pragma once
// Sound effects by file name and one looping music stream. Silent until the sound device layer
// exists: every operation is accepted and nothing plays.
#include <string>

namespace dl2 {

class QM_Sounds {
public:
    void InitSound() { Initialized = false; }
    int PlayByName(const std::string&) { return -1; }
    void PlaySong(const std::string&) {}
    void CloseMusic() {}
    void StopAll() {}
    void SetMasterVolume(int p) { MasterPercent = p; }
    void SetSoundVolume(int p) { EffectPercent = p; }
    void SetMusicVolume(int p) { MusicPercent = p; }

    int MusicPercent = 0, EffectPercent = 0, MasterPercent = 0;
    bool Initialized = false;
};

}  // namespace dl2
