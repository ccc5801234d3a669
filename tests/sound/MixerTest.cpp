// The sound manager over the real mixer, writing through SDL's "disk" audio driver into a file.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "game/sound/Sounds.h"
#include "platform/DataPath.h"
#include "platform/Log.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/sdl/SdlAudio.h"
#include "tests/engine/TempFolder.h"
#include "tests/sound/SoundFiles.h"

namespace dl2 {
namespace {

using soundtest::ToneWav;

// Sets the driver for the next open and restores the environment afterwards.
class DiskDriver {
public:
    // Both variables are saved before being overwritten, and SDL reads them when the device opens,
    // so this object has to exist before any audio is opened. The disk driver writes the mixed
    // output to the file named by SDL_DISKAUDIOFILE.
    explicit DiskDriver(const std::string& file, const char* driver = "disk") {
        Keep("SDL_AUDIODRIVER", driver);
        Keep("SDL_DISKAUDIOFILE", file.c_str());
    }
    // Restores each variable in the order it was saved: a variable that existed before gets its
    // old text back, and one that did not exist is removed again.
    ~DiskDriver() {
        for (auto& [name, value] : saved_) {
            if (value.second)
                setenv(name.c_str(), value.first.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    void Keep(const std::string& name, const char* value) {
        const char* old = std::getenv(name.c_str());
        // The flag keeps "was set to an empty string" apart from "was not set", so the destructor
        // can remove a variable instead of leaving it empty.
        saved_.push_back({name, {old ? old : "", old != nullptr}});
        setenv(name.c_str(), value, 1);
    }
    // For each variable name: its previous value, and whether it was set at all.
    std::vector<std::pair<std::string, std::pair<std::string, bool>>> saved_;
};

struct MixerRig {
    // Members are built in declaration order, so dir exists before disk uses its path, and the
    // driver variables are set before audio or sounds can open the device. sounds receives a
    // pointer to audio, so audio must be declared before it.
    MixerRig() : disk(dir.path + "/out.raw"), sounds(&audio, platform, log, dir.path) {}
    // Only joins the strings, so callers pass names in the game's backslash form such as
    // "\\Sounds\\Tone.wav".
    std::string Name(const std::string& relative) const { return dir.path + relative; }
    // Largest sample magnitude written to the output file after the manager has let go of it.
    int Peak() {
        audio.Close();
        std::string raw;
        // Returns -1 when the file cannot be read, which keeps it apart from 0, meaning silence.
        if (!ReadWholeFile(dir.path + "/out.raw", raw)) return -1;
        int peak = 0;
        // Reads the file as little-endian signed 16-bit samples and ignores an odd final byte. For
        // example, the bytes 0x18 0xFC give 0xFC18, which is -1000 and counts as a magnitude of
        // 1000.
        for (size_t i = 0; i + 1 < raw.size(); i += 2) {
            const int16_t v = static_cast<int16_t>(static_cast<uint8_t>(raw[i]) |
                                                   (static_cast<uint8_t>(raw[i + 1]) << 8));
            // The absolute value is taken in int, so -32768 becomes 32768 without overflowing
            // int16_t.
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        }
        return peak;
    }
    // Sleeps in real time, so the mixer thread can push samples into the output file in the
    // meantime.
    static void Wait(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

    test::TempFolder dir;
    DiskDriver disk;
    HeadlessPlatform platform;
    MemoryLog log;
    SdlAudio audio;
    QM_Sounds sounds;
};

TEST(Mixer, AnEffectReachesTheOutputAtItsVolume) {
    MixerRig r;
    r.sounds.InitSound();
    ASSERT_TRUE(r.sounds.Initialized) << r.audio.Detail();
    r.dir.Write("Sounds/Tone.wav", ToneWav(44100 / 2));
    r.sounds.SetSoundVolume(100);
    r.sounds.SetMasterVolume(60);
    // The expected return is -1 even though the effect plays, so the loop below finds the channel
    // by scanning every channel.
    EXPECT_EQ(r.sounds.PlayByName(r.Name("\\Sounds\\Tone.wav")), -1);
    // 60 % of the master is 153 of 255, which is 77 of the mixer's 128.
    bool found = false;
    for (int c = 0; c < QM_Sounds::kChannels; ++c) {
        if (!r.audio.IsPlaying(c)) continue;
        EXPECT_EQ(r.audio.MixerVolume(c), 77);
        found = true;
    }
    EXPECT_TRUE(found);
    // After 300 ms of output, a peak above 3000 shows that the tone's samples really reached the
    // file.
    MixerRig::Wait(300);
    EXPECT_GT(r.Peak(), 3000);
    // A successful play must not raise any message box.
    EXPECT_TRUE(r.platform.Messages().empty());
}

TEST(Mixer, VolumeZeroKeepsTheOutputSilent) {
    MixerRig r;
    r.sounds.InitSound();
    ASSERT_TRUE(r.sounds.Initialized) << r.audio.Detail();
    r.dir.Write("Sounds/Tone.wav", ToneWav(44100 / 2));
    r.sounds.SetSoundVolume(0);
    r.sounds.SetMasterVolume(100);
    // Playing the tone twice, so both overlap, still has to leave every sample at exactly zero
    // when the effect volume is 0.
    r.sounds.PlayByName(r.Name("\\Sounds\\Tone.wav"));
    r.sounds.PlayByName(r.Name("\\Sounds\\Tone.wav"));
    MixerRig::Wait(300);
    EXPECT_EQ(r.Peak(), 0);
}

TEST(Mixer, GeneratedMusicLoopsAudiblyAndStopAllEndsIt) {
    MixerRig r;
    const std::string song = std::string(DL2_BIN_DIR) + "/Music/Soundtrack.mp3";
    // This test depends on the build's generated content and fails early if that content is
    // missing.
    ASSERT_TRUE(FileExists(song)) << "the content generator makes the menu music";
    // The lambda copies the generated song's bytes into the temporary data folder, so the name
    // resolves under dir.path.
    r.dir.Write("Music/Soundtrack.mp3", [&] {
        std::string bytes;
        ReadWholeFile(song, bytes);
        return bytes;
    }());
    r.sounds.InitSound();
    ASSERT_TRUE(r.sounds.Initialized) << r.audio.Detail();
    r.sounds.SetMusicVolume(100);
    r.sounds.SetMasterVolume(60);
    r.sounds.PlaySong(r.Name("\\Music\\Soundtrack.mp3"));
    ASSERT_GE(r.sounds.MusicChannel, 0);
    EXPECT_TRUE(r.audio.IsPlaying(r.sounds.MusicChannel));
    // The same arithmetic as for effects applies: music at 100 % with the master at 60 % gives 77.
    EXPECT_EQ(r.audio.MixerVolume(r.sounds.MusicChannel), 77);
    // The music volume acts at once.
    r.sounds.SetMusicVolume(0);
    EXPECT_EQ(r.audio.MixerVolume(r.sounds.MusicChannel), 0);
    r.sounds.SetMusicVolume(100);
    MixerRig::Wait(400);
    r.sounds.StopAll();
    // StopAll must stop the music channel at once. Peak then closes the output, and the 400 ms of
    // looping before that must be audible.
    EXPECT_FALSE(r.audio.IsPlaying(r.sounds.MusicChannel));
    EXPECT_GT(r.Peak(), 1000);
}

TEST(Mixer, NoDeviceGivesOneBoxAndSilence) {
    test::TempFolder dir;
    // No MixerRig is used here. A driver name that does not exist makes the device open fail, and
    // the environment is still restored when the test ends.
    DiskDriver none(dir.path + "/out.raw", "no-such-driver");
    HeadlessPlatform platform;
    MemoryLog log;
    SdlAudio audio;
    QM_Sounds sounds(&audio, platform, log, dir.path);
    sounds.InitSound();
    EXPECT_FALSE(sounds.Initialized);
    EXPECT_FALSE(audio.IsOpen());
    EXPECT_EQ(platform.Messages(),
              (std::vector<std::string>{
                  "Driftlance 2: Error while initializing sound : Error initializing output device"}));
    dir.Write("Sounds/Tone.wav", ToneWav(100));
    // Once the failure has been reported, later play and stop calls stay silent, so the message
    // count stays at one.
    EXPECT_EQ(sounds.PlayByName(dir.path + "\\Sounds\\Tone.wav"), -1);
    sounds.StopAll();
    EXPECT_EQ(platform.Messages().size(), 1u);
}

TEST(Mixer, OneOutputPerProcess) {
    MixerRig r;
    // Opens the mixer directly with 8 channels, without going through InitSound.
    ASSERT_TRUE(r.audio.Open(8)) << r.audio.Detail();
    SdlAudio second;
    // While the first object holds the output, a second one is refused with kAudioInUse. Once the
    // first closes, the second can open.
    EXPECT_FALSE(second.Open(8));
    EXPECT_EQ(second.LastError(), kAudioInUse);
    r.audio.Close();
    EXPECT_TRUE(second.Open(8)) << second.Detail();
}

}  // namespace
}  // namespace dl2

namespace dl2 {
namespace {

// Damaged files through the real mixer: each one either plays what it has or is refused with the
// loading box and the output shut; nothing hangs or crashes, and the game calls on safely.
TEST(Mixer, DamagedFilesAreRefusedOrPlayedButNeverCrash) {
    std::string song;
    ASSERT_TRUE(ReadWholeFile(std::string(DL2_BIN_DIR) + "/Music/Soundtrack.mp3", song));
    // Deterministic noise from a linear congruential generator seeded with 99. Each byte is the
    // state's top 8 bits.
    std::string noise(5000, '\0');
    uint32_t x = 99;
    for (char& c : noise) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    struct Case {
        const char* name;
        std::string bytes;
        bool music;
        // Holds the expected text after the game-name prefix. A refused file has to produce
        // exactly this one box.
        const char* box;  // null: the file plays
    };
    const Case cases[] = {
        {"truncated wav", soundtest::ToneWav(44100).substr(0, 44 + 2000), false, nullptr},
        {"empty data chunk", soundtest::ToneWav(0), false, nullptr},  // loads, and is silence
        {"wav of noise", "RIFF\x10\x00\x00\x00WAVE" + noise, false, "Error while loading sound: Unknown file format"},
        {"text as wav", "just some text\n", false, "Error while loading sound: Unknown file format"},
        {"empty wav", "", false, "Error while loading sound: Unknown file format"},
        {"truncated mp3", song.substr(0, song.size() / 3), true, nullptr},
        {"text as mp3", "ID3 but not really\nlines of text\n", true, "Error while loading song: Unknown file format"},
        {"empty mp3", "", true, "Error while loading song: Unknown file format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh rig, because a refused file clears Initialized and closes the
        // output, which would spoil the next case.
        MixerRig r;
        r.sounds.InitSound();
        ASSERT_TRUE(r.sounds.Initialized) << r.audio.Detail();
        const std::string name = c.music ? "\\Music\\Damaged.mp3" : "\\Sounds\\Damaged.wav";
        r.dir.Write(c.music ? "Music/Damaged.mp3" : "Sounds/Damaged.wav", c.bytes);
        r.sounds.SetSoundVolume(100);
        r.sounds.SetMusicVolume(100);
        // Each file is played twice. For a refused file, the second call must not add a second
        // box. For a playable file, both calls must go through.
        for (int i = 0; i < 2; ++i) {
            if (c.music)
                r.sounds.PlaySong(r.Name(name));
            else
                r.sounds.PlayByName(r.Name(name));
        }
        MixerRig::Wait(100);
        if (c.box) {
            EXPECT_EQ(r.platform.Messages(), (std::vector<std::string>{std::string("Driftlance 2: ") + c.box}));
            EXPECT_FALSE(r.sounds.Initialized);
            EXPECT_FALSE(r.audio.IsOpen());
        } else {
            EXPECT_TRUE(r.platform.Messages().empty());
            EXPECT_TRUE(r.sounds.Initialized);
            const int peak = r.Peak();
            // Short inputs, such as the empty data chunk, are not required to be audible. Only
            // files longer than 100 bytes must reach a peak above 1000.
            if (c.bytes.size() > 100) {
                EXPECT_GT(peak, 1000);
            }
        }
        // These shutdown calls run in both outcomes, including after the output has closed, and
        // must be harmless there.
        r.sounds.StopAll();
        r.sounds.CloseMusic();
    }
}

}  // namespace
}  // namespace dl2
