// The sound manager over the silent recorder: slots, volumes, music stream and failures.
#include <gtest/gtest.h>

#include "game/sound/Sounds.h"
#include "platform/Log.h"
#include "platform/headless/HeadlessPlatform.h"
#include "tests/engine/TempFolder.h"
#include "tests/sound/SoundFiles.h"

namespace dl2 {
namespace {

using soundtest::ToneWav;

struct Rig {
    Rig() : sounds(&platform.Silent(), platform, log, dir.path) {}
    // Full name as the game builds it: the data folder and a backslash path.
    std::string Name(const std::string& relative) const { return dir.path + relative; }
    // Writes a 100-frame tone at slashPath and returns the name the game would use:
    // "Sounds/Shoot.wav" becomes dir.path + "\Sounds\Shoot.wav".
    std::string Add(const std::string& slashPath) const {
        dir.Write(slashPath, ToneWav(100));
        std::string relative = "\\" + slashPath;
        for (auto& c : relative)
            if (c == '/') c = '\\';
        return Name(relative);
    }
    SilentAudio& audio() { return platform.Silent(); }

    // Members are built in declaration order, so the folder, platform and log exist before sounds
    // takes them in its constructor. Reordering these fields would hand it unbuilt objects.
    test::TempFolder dir;
    HeadlessPlatform platform;
    MemoryLog log;
    QM_Sounds sounds;
};

TEST(Sounds, SameFileLoadsOnceAndPlaysFromItsSlot) {
    Rig r;
    r.sounds.InitSound();
    const std::string shot = r.Add("Sounds/Shoot.wav");
    const std::string boom = r.Add("Sounds/Boom.wav");
    // The first request for a name loads it and returns -1. The second plays it from its slot,
    // here 0, and the next new name takes slot 1.
    EXPECT_EQ(r.sounds.PlayByName(shot), -1);
    EXPECT_EQ(r.sounds.PlayByName(shot), 0);
    EXPECT_EQ(r.sounds.PlayByName(boom), -1);
    EXPECT_EQ(r.sounds.PlayByName(boom), 1);
    // Two loads for four requests: each file is decoded once, while every request, the loading
    // ones included, reaches the mixer.
    EXPECT_EQ(r.audio().Loaded.size(), 2u);
    EXPECT_EQ(r.audio().Played.size(), 4u);
    // The log's first line names the full path of the loaded file, and slot 0 keeps that same full
    // name.
    EXPECT_EQ(r.log.lines.front(), "Loaded sound : " + shot);
    EXPECT_EQ(r.sounds.Slots[0].Name, shot);
}

TEST(Sounds, LetterCaseMakesAnotherName) {
    Rig r;
    r.sounds.InitSound();
    const std::string shot = r.Add("Sounds/Shoot.wav");
    // Names are compared as plain strings, so this differently cased name takes slot 1 and the
    // same file is loaded a second time.
    const std::string upper = r.Name("\\Sounds\\SHOOT.WAV");  // the same file on disk
    EXPECT_EQ(r.sounds.PlayByName(shot), -1);
    EXPECT_EQ(r.sounds.PlayByName(upper), -1);
    EXPECT_EQ(r.sounds.PlayByName(upper), 1);
    EXPECT_EQ(r.audio().Loaded.size(), 2u);
}

// The assertions tie kSlots to 51: S0 to S50 take slots 0 to 50, and the extra name adds neither a
// load nor a play.
TEST(Sounds, TheFiftySecondNamePlaysNothing) {
    Rig r;
    r.sounds.InitSound();
    for (int i = 0; i < QM_Sounds::kSlots; ++i)
        EXPECT_EQ(r.sounds.PlayByName(r.Add("Sounds/S" + std::to_string(i) + ".wav")), -1);
    const std::string extra = r.Add("Sounds/Extra.wav");
    const size_t played = r.audio().Played.size();
    EXPECT_EQ(r.sounds.PlayByName(extra), -1);
    EXPECT_EQ(r.audio().Played.size(), played);
    EXPECT_EQ(r.audio().Loaded.size(), 51u);
    // Loaded ones still play.
    EXPECT_EQ(r.sounds.PlayByName(r.Name("\\Sounds\\S50.wav")), 50);
}

// A missing file, a name that climbs out with .. and comes back, and a file in another folder each
// return -1 twice. They load nothing, fill no slot and raise no message box.
TEST(Sounds, MissingOrOutsideFilesAreNeverStored) {
    Rig r;
    r.sounds.InitSound();
    test::TempFolder outside;
    const std::string elsewhere = outside.Write("Loose.wav", ToneWav(100));
    r.dir.Write("Sounds/Real.wav", ToneWav(100));
    for (const std::string& name :
         {r.Name("\\Sounds\\Missing.wav"), r.Name("\\Sounds\\..\\Sounds\\Real.wav"), elsewhere}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(r.sounds.PlayByName(name), -1);
        EXPECT_EQ(r.sounds.PlayByName(name), -1);
    }
    EXPECT_TRUE(r.audio().Loaded.empty());
    EXPECT_TRUE(r.sounds.Slots[0].Name.empty());
    EXPECT_TRUE(r.platform.Messages().empty());
}

// Pins the percent-to-volume table at full, half, 60, 30 and zero, where 255 stands for 100
// percent.
TEST(Sounds, VolumeNumbers) {
    struct Case {
        int percent, volume;
    };
    for (const Case c : {Case{100, 255}, Case{50, 128}, Case{60, 153}, Case{30, 76}, Case{0, 0}})
        EXPECT_EQ(QM_Sounds::ToVolume(c.percent), c.volume) << c.percent;
}

TEST(Sounds, EffectsAndMusicPlayAtTheirShareOfTheMaster) {
    Rig r;
    r.sounds.InitSound();
    r.sounds.SetSoundVolume(100);
    r.sounds.SetMusicVolume(100);
    // Effects and music play at ToVolume of their own percent times the master's share: 100
    // percent at master 60 gives ToVolume(60) = 153.
    r.sounds.SetMasterVolume(60);
    r.sounds.PlayByName(r.Add("Sounds/Shoot.wav"));
    EXPECT_EQ(r.audio().LastEffectVolume(), 153);
    r.sounds.PlaySong(r.Add("Music/Song.mp3"));
    EXPECT_EQ(r.audio().Volume(r.audio().StreamChannel()), 153);
    EXPECT_EQ(r.log.lines.back(), "Now playing : " + r.Name("\\Music\\Song.mp3"));

    // Music volume acts at once; the master only from the next change or start.
    r.sounds.SetMusicVolume(40);
    // Music 40 at master 60 is 40 × 60 / 100 = 24 percent, and it is applied to the open stream at
    // once.
    EXPECT_EQ(r.audio().Volume(r.audio().StreamChannel()), QM_Sounds::ToVolume(24));
    // Raising the master leaves the running stream at 24 until the music volume is set again,
    // which then gives 40 × 100 / 100.
    r.sounds.SetMasterVolume(100);
    EXPECT_EQ(r.audio().Volume(r.audio().StreamChannel()), QM_Sounds::ToVolume(24));
    r.sounds.SetMusicVolume(40);
    EXPECT_EQ(r.audio().Volume(r.audio().StreamChannel()), QM_Sounds::ToVolume(40));
    r.sounds.SetSoundVolume(0);
    r.sounds.PlayByName(r.Name("\\Sounds\\Shoot.wav"));
    EXPECT_EQ(r.audio().LastEffectVolume(), 0);
}

TEST(Sounds, PlaySongReplacesTheStreamAndStopAllSilencesIt) {
    Rig r;
    r.sounds.InitSound();
    const std::string first = r.Add("Music/One.mp3"), second = r.Add("Music/Two.mp3");
    r.sounds.PlaySong(first);
    EXPECT_EQ(r.audio().StreamCloses, 0);
    r.sounds.PlaySong(second);
    EXPECT_EQ(r.audio().StreamCloses, 1);
    // The mixer receives real paths with forward slashes, while MusicFile keeps the game's
    // backslash name relative to the data folder.
    EXPECT_EQ(r.audio().Streams, (std::vector<std::string>{r.dir.path + "/Music/One.mp3",
                                                           r.dir.path + "/Music/Two.mp3"}));
    EXPECT_EQ(r.sounds.MusicFile(), "\\Music\\Two.mp3");
    EXPECT_TRUE(r.audio().StreamPlaying);
    r.sounds.StopAll();
    EXPECT_FALSE(r.audio().StreamPlaying);

    // A song that cannot be found is logged, and the current stream and MusicFile stay as they
    // were.
    r.sounds.PlaySong(r.Name("\\Music\\None.mp3"));
    EXPECT_EQ(r.log.lines.back(), "Unable to find music " + r.Name("\\Music\\None.mp3"));
    EXPECT_EQ(r.sounds.MusicFile(), "\\Music\\Two.mp3");
}

TEST(Sounds, RequestsAreKeptForTheStateDumpInOrder) {
    Rig r;
    r.sounds.InitSound();
    const std::string shot = r.Add("Sounds/Weapons/Shoot.wav");
    r.sounds.PlayByName(shot);
    r.sounds.PlayByName(r.Name("\\Sounds\\Missing.wav"));
    r.sounds.PlayByName(shot);
    // Requests keep the relative names in call order, missing files included. TakeRequests returns
    // them and empties the list.
    EXPECT_EQ(r.sounds.TakeRequests(),
              (std::vector<std::string>{"\\Sounds\\Weapons\\Shoot.wav", "\\Sounds\\Missing.wav",
                                        "\\Sounds\\Weapons\\Shoot.wav"}));
    EXPECT_TRUE(r.sounds.TakeRequests().empty());
    // Once kMaxRequests names are held, further requests are not kept.
    for (size_t i = 0; i < QM_Sounds::kMaxRequests + 10; ++i) r.sounds.PlayByName(shot);
    EXPECT_EQ(r.sounds.TakeRequests().size(), QM_Sounds::kMaxRequests);
}

TEST(Sounds, NoDeviceShowsOneBoxAndStaysSilent) {
    Rig r;
    // Opening the device fails, so InitSound shows one prefixed message box and leaves the manager
    // uninitialised. Every later call stays quiet and shows nothing more.
    r.audio().FailOpen(kAudioInitFailed);
    r.sounds.InitSound();
    ASSERT_EQ(r.platform.Messages(),
              (std::vector<std::string>{
                  "Driftlance 2: Error while initializing sound : Error initializing output device"}));
    EXPECT_FALSE(r.sounds.Initialized);
    const std::string shot = r.Add("Sounds/Shoot.wav");
    EXPECT_EQ(r.sounds.PlayByName(shot), -1);
    EXPECT_EQ(r.sounds.PlayByName(shot), -1);
    r.sounds.PlaySong(r.Add("Music/Song.mp3"));
    r.sounds.StopAll();
    r.sounds.SetMusicVolume(40);
    EXPECT_TRUE(r.audio().Played.empty());
    EXPECT_TRUE(r.audio().Streams.empty());
    EXPECT_EQ(r.platform.Messages().size(), 1u);
    // What the game asked for is still told.
    EXPECT_EQ(r.sounds.TakeRequests().size(), 2u);
}

// Covers an effect and a song whose file the mixer refuses. The first failure shows one message
// box, closes the output, clears MusicFile and leaves the manager uninitialised, and afterwards
// the good effect and a retry of the bad file do nothing.
TEST(Sounds, AFileTheMixerCannotLoadShutsTheOutputOnce) {
    struct Case {
        const char* file;
        bool song;
        const char* message;
    };
    for (const Case c : {Case{"Sounds/Bad.wav", false, "Error while loading sound: Unknown file format"},
                         Case{"Music/Bad.mp3", true, "Error while loading song: Unknown file format"}}) {
        SCOPED_TRACE(c.file);
        Rig r;
        r.sounds.InitSound();
        // Every file whose name contains Bad fails to load in the recorder.
        r.audio().FailLoadsOf("Bad");
        const std::string good = r.Add("Sounds/Good.wav");
        const std::string bad = r.Add(c.file);
        // A menu song is started first so the test can see the failure clear MusicFile.
        r.sounds.PlaySong(r.Add("Music/Menu.mp3"));
        if (c.song)
            r.sounds.PlaySong(bad);
        else
            EXPECT_EQ(r.sounds.PlayByName(bad), -1);
        EXPECT_EQ(r.platform.Messages(), (std::vector<std::string>{std::string("Driftlance 2: ") + c.message}));
        EXPECT_FALSE(r.sounds.Initialized);
        EXPECT_FALSE(r.audio().IsOpen());
        EXPECT_TRUE(r.sounds.MusicFile().empty());
        EXPECT_EQ(r.sounds.PlayByName(good), -1);
        r.sounds.PlaySong(bad);
        EXPECT_TRUE(r.audio().Played.empty());
        EXPECT_EQ(r.platform.Messages().size(), 1u);
    }
}

}  // namespace
}  // namespace dl2
