// The intro movie: decoding the generated one, damaged files, and playing it at start-up.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "game/menu/Menu.h"
#include "game/shell/Log.h"
#include "game/shell/Main.h"
#include "platform/DataPath.h"
#include "platform/gl/GLSurface.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/headless/SilentAudio.h"
#include "platform/movie/MovieDecoder.h"
#include "platform/movie/MoviePlayer.h"
#include "platform/sdl/SdlPlatform.h"
#include "tests/engine/TempFolder.h"

namespace dl2 {
namespace {

// The ASCII codes for Escape, carriage return (Enter) and Space.
constexpr uint32_t kEscape = 27, kEnter = 13, kSpace = 32;

// The result of ReadWholeFile is not checked. Callers that depend on the content assert its size
// themselves.
std::string GeneratedMovie() {
    std::string bytes;
    ReadWholeFile(std::string(DL2_BIN_DIR) + "/Movies/Intro.avi", bytes);
    return bytes;
}

TEST(Movie, TheGeneratedIntroDecodesWithItsSound) {
    MovieDecoder decoder;
    std::string error;
    ASSERT_TRUE(decoder.Open(std::string(DL2_BIN_DIR) + "/Movies/Intro.avi", error)) << error;
    EXPECT_TRUE(decoder.HasSound());
    int pictures = 0;
    double last = -1;
    while (decoder.NextPicture()) {
        ++pictures;
        // Every picture has the same size at 4 bytes per pixel, and the timestamps must strictly
        // increase.
        EXPECT_EQ(decoder.Width(), 684);
        EXPECT_EQ(decoder.Height(), 556);
        EXPECT_GT(decoder.PictureMs(), last);
        last = decoder.PictureMs();
        ASSERT_EQ(decoder.Picture().size(), 684u * 556u * 4u);
    }
    EXPECT_EQ(pictures, 100);
    // 100 pictures spaced 40 ms apart from 0 put the last one at 99 × 40 = 3960 ms.
    EXPECT_NEAR(last, 3960, 1);
    // A few seconds of stereo sound that is not silence.
    const auto sound = decoder.TakeSound();
    // More than 44100 × 2 × 3 = 264600 samples, which is over three seconds of 44100 Hz stereo.
    EXPECT_GT(sound.size(), 44100u * 2 * 3);
    int peak = 0;
    for (int16_t s : sound) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_GT(peak, 5000);
}

TEST(Movie, SoundGoesOutAtTheVolumeAsked) {
    for (const int volume : {255, 0}) {
        SCOPED_TRACE(volume);
        SilentAudio audio;
        ASSERT_TRUE(audio.Open(8));
        // With no surface, only the sound path is exercised. SilentAudio records the PCM it is
        // given.
        MoviePlayer player(nullptr, &audio);
        player.SetVolume(volume);
        std::string error;
        ASSERT_TRUE(player.Open(std::string(DL2_BIN_DIR) + "/Movies/Intro.avi", error)) << error;
        // Drives the player with a virtual clock in 40 ms steps until Show reports that the movie
        // has ended.
        for (uint64_t ms = 0; player.Show(ms); ms += 40) {
        }
        // The test needs more than 132300 frames: over three seconds at 44100 Hz, at either
        // volume.
        EXPECT_GT(audio.PcmFrames(), 44100u * 3);
        if (volume == 0)
            EXPECT_EQ(audio.PcmPeak(), 0);
        else
            EXPECT_GT(audio.PcmPeak(), 5000);
    }
}

TEST(Movie, DamagedFilesEndWithoutHanging) {
    test::TempFolder dir;
    const std::string movie = GeneratedMovie();
    // Guards the cut cases below, which need a real movie to cut.
    ASSERT_GT(movie.size(), 100000u);
    std::string noise(200000, '\0');
    uint32_t x = 12345;
    for (char& c : noise) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    std::string scrambled = movie;  // headers intact, pictures and sound damaged
    // The first 4096 bytes are left untouched, and every 97th byte after them is XORed with 0x5A.
    for (size_t i = 4096; i < scrambled.size(); i += 97) scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5A);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"text", "This is not a movie.\nJust a few lines of text.\n"},
        {"empty", ""},
        {"noise", noise},
        {"header only", movie.substr(0, 2048)},
        {"cut in half", movie.substr(0, movie.size() / 2)},
        {"scrambled", scrambled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own file, named after its index in the array, so the noise case
        // becomes m_2.avi.
        const std::string path = dir.Write(std::string("m_") + std::to_string(&c - cases) + ".avi", c.bytes);
        // Neither a surface nor audio is attached, so only decoding and timing are tested.
        MoviePlayer player(nullptr, nullptr);
        std::string error;
        const auto started = std::chrono::steady_clock::now();
        if (player.Open(path, error)) {
            uint64_t ms = 0;
            while (player.Show(ms) && ms < 60000) ms += 40;
            EXPECT_LT(ms, 60000u) << "a damaged movie must end";
        } else {
            // A refused file must always come with a reason.
            EXPECT_FALSE(error.empty());
        }
        // A wall-clock limit, which catches slow decoding that the virtual clock cannot see.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    }
    MoviePlayer player(nullptr, nullptr);
    std::string error;
    EXPECT_FALSE(player.Open(dir.path + "/missing.avi", error));
}

// A game on the headless platform whose settings name the intro movie.
struct IntroGame {
    // form is built in the initializer list from dir.path. That only works because dir is declared
    // before form. The two files are written before FormShow runs.
    explicit IntroGame(const std::string& movieBytes, std::vector<std::string> args = {"driftlance2"})
        : form(platform, log, Options(dir.path)) {
        dir.Write("Settings.ini", "[Game]\r\nIntroMovie=\\Movies\\Intro.avi\r\n");
        dir.Write("Movies/Intro.avi", movieBytes);
        form.FormShow(args, "/nonexistent");
    }
    static GameOptions Options(const std::string& dataDir) {
        GameOptions o;
        o.DataDir = dataDir;
        o.HasSeed = true;
        // A fixed seed keeps the game's start-up the same on every run.
        o.Seed = 3;
        return o;
    }
    // rfind with position 0 checks only for a match at the start, so this is a prefix test.
    bool LoggedStart(const std::string& start) const {
        for (const auto& l : log.Lines())
            if (l.rfind(start, 0) == 0) return true;
        return false;
    }
    test::TempFolder dir;
    HeadlessPlatform platform;
    TLogForm log;
    TMainForm form;
};

TEST(IntroMovie, PlaysModallyWithTheFrameTimerHeldAndAStopKeyEndsIt) {
    for (const uint32_t key : {kEscape, kEnter, kSpace}) {
        SCOPED_TRACE(key);
        IntroGame g(GeneratedMovie());
        int steps = 0;
        bool timerHeld = true;
        // The hook runs on each step of modal playback. It records whether the game timer stayed
        // off throughout, and once the headless clock reaches 1000 ms it checks that more than 20
        // frames were shown and then sends the key.
        g.form.ProcessModalMessages = [&] {
            ++steps;
            timerHeld = timerHeld && !g.form.GameTimerEnabled;
            if (g.platform.TicksMs() >= 1000 && g.form.Movie) {
                EXPECT_GT(g.form.Movie->FramesShown(), 20);
                g.form.FormKeyDown(key, 0);
            }
        };
        g.form.TimerTimer();
        EXPECT_GT(steps, 10);
        EXPECT_TRUE(timerHeld);
        // Stopping just after 1000 ms, instead of near the movie's 4 s length, shows that the key
        // ended playback.
        EXPECT_LT(g.platform.TicksMs(), 1100u) << "the key ended the movie";
        EXPECT_EQ(g.form.Movie, nullptr);
        // The game started as usual, and the key did nothing else.
        EXPECT_TRUE(g.form.GameTimerEnabled);
        // The stop key must not reach the menu or the first player's controls, so Space does not
        // turn into a held shot.
        EXPECT_EQ(g.form.Menu->Screen, 0);
        EXPECT_FALSE(g.form.Controls[0].ShootHeld);
    }
}

TEST(IntroMovie, RunsToItsEndWithoutAKey) {
    IntroGame g(GeneratedMovie());
    int steps = 0;
    g.form.ProcessModalMessages = [&] { ++steps; };
    g.form.TimerTimer();
    // With no key pressed, the clock ends just past the last picture at 3960 ms.
    EXPECT_GE(g.platform.TicksMs(), 3990u);
    EXPECT_LT(g.platform.TicksMs(), 4200u);
    EXPECT_TRUE(g.form.GameTimerEnabled);
    EXPECT_FALSE(g.LoggedStart("Unable to play movie"));
}

TEST(IntroMovie, SkippedUnderDevAndWhenNoneIsNamed) {
    {
        IntroGame g(GeneratedMovie(), {"driftlance2", "-DEV"});
        int steps = 0;
        g.form.ProcessModalMessages = [&] { ++steps; };
        g.form.TimerTimer();
        EXPECT_EQ(steps, 0);
        // Under -DEV the movie never runs, so there are no modal steps and the headless clock
        // stays at 0.
        EXPECT_EQ(g.platform.TicksMs(), 0u);
    }
    {
        IntroGame g(GeneratedMovie());
        // A value that is only a backslash counts as naming no movie: there is no playback and no
        // log line.
        g.dir.Write("Settings.ini", "[Game]\r\nIntroMovie=\\\r\n");
        int steps = 0;
        g.form.ProcessModalMessages = [&] { ++steps; };
        g.form.TimerTimer();
        EXPECT_EQ(steps, 0);
        EXPECT_FALSE(g.LoggedStart("Unable to play movie"));
    }
}

TEST(IntroMovie, AFileThatIsNoMovieIsLoggedAndTheGameStarts) {
    IntroGame g("[Game]\nThis text file was named as the intro movie.\n");
    g.form.TimerTimer();
    // The log line names the full path, made from the data folder plus the setting's backslash
    // name, followed by the reason. No box is shown.
    EXPECT_TRUE(g.LoggedStart("Unable to play movie " + g.dir.path + "\\Movies\\Intro.avi : "));
    EXPECT_TRUE(g.form.GameTimerEnabled);
    EXPECT_EQ(g.form.Movie, nullptr);
    EXPECT_EQ(g.form.Menu->Screen, 0);
    EXPECT_TRUE(g.platform.Messages().empty());
}

// The movie on a real window: it fills the surface, follows its size and presents through the
// surface's flip.
TEST(IntroMovie, ShowsOnTheWindowUnderADisplay) {
    // Needs a real X11 or Wayland display, otherwise the test is skipped.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
    std::unique_ptr<SdlPlatform> platform;
    try {
        // SdlPlatform can throw while it starts, and in that case the test is skipped rather than
        // failed.
        platform = std::make_unique<SdlPlatform>();
    } catch (const std::exception& e) {
        GTEST_SKIP() << e.what();
    }
    test::TempFolder dir;
    dir.Write("Settings.ini", "[Game]\r\nIntroMovie=\\Movies\\Intro.avi\r\n");
    dir.Write("Movies/Intro.avi", GeneratedMovie());
    setenv("SDL_AUDIODRIVER", "dummy", 1);  // no box about a missing device
    TLogForm log;
    GameOptions o;
    o.DataDir = dir.path;
    TMainForm form(*platform, log, o);
    form.FormShow({"driftlance2"}, "/nonexistent");
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    const uint64_t start = platform->TicksMs();
    bool resized = false;
    form.ProcessModalMessages = [&] {
        PlatformEvent e;
        while (platform->PollEvent(e)) {
        }
        // After 500 ms the window is resized to 800×600, so the frame read later must show the
        // movie following the new size.
        if (!resized && platform->TicksMs() - start >= 500) {
            SDL_SetWindowSize(platform->Window(), 800, 600);
            resized = true;
        }
        // At 1500 ms the last presented frame is read once, and then Escape ends the movie.
        if (rgba.empty() && platform->TicksMs() - start >= 1500) {
            ASSERT_TRUE(platform->GL().ReadLastFrame(rgba, w, h));
            form.FormKeyDown(kEscape, 0);
        }
    };
    form.TimerTimer();
    unsetenv("SDL_AUDIODRIVER");
    EXPECT_LT(platform->TicksMs() - start, 3500u) << "Escape ended the movie";
    ASSERT_EQ(w, 800);
    ASSERT_EQ(h, 600);
    // The logo's blue letters are in the middle of the picture, stars are around it.
    int blue = 0, lit = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Rows of w RGBA pixels: byte 0 is red, byte 2 is blue.
            const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            // Strong blue with little red counts as logo letters. Any pixel whose channel sum is
            // above 90 counts as lit.
            if (p[2] > 200 && p[0] < 150) ++blue;
            if (p[0] + p[1] + p[2] > 90) ++lit;
        }
    EXPECT_GT(blue, 2000);
    EXPECT_GT(lit, 5000);
}

}  // namespace
}  // namespace dl2
