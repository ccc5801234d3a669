// The real window layer, under a display (Xvfb in CI). Skipped when no display can be opened.
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>

#include "platform/gl/GLSurface.h"
#include "platform/sdl/LogWindow.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/sdl/WindowSize.h"

namespace dl2 {
namespace {

// Every test starts with a live SdlPlatform; SetUp skips the test when no display is named in the
// environment or when construction throws.
class SdlWindow : public testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
        try {
            platform = std::make_unique<SdlPlatform>();
        } catch (const std::exception& e) {
            GTEST_SKIP() << e.what();
        }
    }

    // Pulls every pending PlatformEvent until PollEvent reports the queue empty.
    std::vector<PlatformEvent> Drain() {
        std::vector<PlatformEvent> events;
        PlatformEvent e;
        while (platform->PollEvent(e)) events.push_back(e);
        return events;
    }

    // Polls for up to a second until an event of the type shows up.
    bool WaitFor(EventType type) {
        // 100 rounds of 10 ms make about a second; events of other types are drained and dropped
        // along the way.
        for (int i = 0; i < 100; ++i) {
            for (const PlatformEvent& e : Drain())
                if (e.type == type) return true;
            SDL_Delay(10);
        }
        return false;
    }

    // The push helpers put synthetic events on SDL's queue with a window id, so the platform
    // handles them as if that window had sent them at the next poll.
    static void PushWindowEvent(uint32_t windowId, uint8_t what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = windowId;
        e.window.event = what;
        SDL_PushEvent(&e);
    }

    static void PushKey(uint32_t windowId, SDL_Scancode sc, bool down = true) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = windowId;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
        SDL_PushEvent(&e);
    }

    static void PushText(uint32_t windowId, const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = windowId;
        // SDL_strlcpy truncates to the fixed-size text field and always terminates it.
        SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
        SDL_PushEvent(&e);
    }

    static void PushWheel(uint32_t windowId, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = windowId;
        e.wheel.y = y;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        SDL_PushEvent(&e);
    }

    static void PushClick(uint32_t windowId, int x, int y) {
        // A press and then a release at the same point, in window coordinates.
        for (uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type;
            e.button.windowID = windowId;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.x = x;
            e.button.y = y;
            SDL_PushEvent(&e);
        }
    }

    std::unique_ptr<SdlPlatform> platform;
};

TEST_F(SdlWindow, OpensTheGameWindowWithAnOpenGL33CoreContext) {
    SDL_Window* w = platform->Window();
    EXPECT_STREQ(SDL_GetWindowTitle(w), "Driftlance 2");
    int width = 0, height = 0;
    SDL_GetWindowSize(w, &width, &height);
    // The window opens at 684 by 556, resizable and windowed.
    EXPECT_EQ(width, 684);
    EXPECT_EQ(height, 556);
    EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_RESIZABLE);
    EXPECT_FALSE(platform->IsFullscreen());
    EXPECT_FALSE(platform->Headless());

    ASSERT_NE(SDL_GL_GetCurrentContext(), nullptr);
    // epoxy reports the version as major times ten plus minor, so 33 means 3.3.
    EXPECT_GE(epoxy_gl_version(), 33);
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
    int depth = 0;
    SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth);
    EXPECT_GE(depth, 24);

    // Centred on the display.
    SDL_Rect display;
    // Centring allows one pixel either way for an odd leftover width or height.
    ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(w), &display), 0);
    int x = 0, y = 0;
    SDL_GetWindowPosition(w, &x, &y);
    EXPECT_NEAR(x, display.x + (display.w - 684) / 2, 1);
    EXPECT_NEAR(y, display.y + (display.h - 556) / 2, 1);
}

TEST_F(SdlWindow, MinimisingStopsDrawingUntilRestored) {
    // Without a window manager X cannot really iconify, so the window system's notices are sent.
    platform->Surface().Initialize();
    ASSERT_TRUE(platform->Surface().CanDraw());
    PushWindowEvent(platform->WindowId(), SDL_WINDOWEVENT_MINIMIZED);
    ASSERT_TRUE(WaitFor(EventType::Minimized));
    EXPECT_FALSE(platform->Surface().CanDraw());
    PushWindowEvent(platform->WindowId(), SDL_WINDOWEVENT_RESTORED);
    ASSERT_TRUE(WaitFor(EventType::Restored));
    EXPECT_TRUE(platform->Surface().CanDraw());
}

TEST_F(SdlWindow, ResizingTellsTheGameAndTheSurface) {
    platform->Surface().Initialize();
    // The surface size must follow a resize, seen once the Resized event has been handled.
    SDL_SetWindowSize(platform->Window(), 800, 600);
    ASSERT_TRUE(WaitFor(EventType::Resized));
    EXPECT_EQ(platform->Surface().Width(), 800);
    EXPECT_EQ(platform->Surface().Height(), 600);
}

TEST_F(SdlWindow, KeysAndTypedTextArriveAsWindowsDeliversThem) {
    // Clears events left from opening the window so only the pushed ones are counted.
    Drain();
    uint32_t id = platform->WindowId();
    PushKey(id, SDL_SCANCODE_BACKSPACE);
    PushKey(id, SDL_SCANCODE_BACKSPACE, false);
    PushKey(id, SDL_SCANCODE_A);
    PushText(id, "a\xC3\xA9\xE2\x82\xAC");  // a, é, € (no Latin-1 code)
    PushKey(id, SDL_SCANCODE_RETURN);
    std::vector<PlatformEvent> events = Drain();
    struct Want {
        EventType type;
        uint32_t key;
        int ch;
    };
    // Backspace gives down, char and up; A gives only its key, with 'a' coming from the text
    // event; é comes from text and € is dropped; Return gives down 13 and char 13.
    const Want want[] = {
        {EventType::KeyDown, 8, 0}, {EventType::Char, 0, 8},     {EventType::KeyUp, 8, 0},
        {EventType::KeyDown, 65, 0}, {EventType::Char, 0, 'a'},  {EventType::Char, 0, 0xE9},
        {EventType::KeyDown, 13, 0}, {EventType::Char, 0, 13},
    };
    ASSERT_EQ(events.size(), std::size(want));
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].type, want[i].type) << i;
        if (want[i].type == EventType::Char) EXPECT_EQ(events[i].ch, want[i].ch) << i;
        else EXPECT_EQ(events[i].key, want[i].key) << i;
    }
}

TEST_F(SdlWindow, ClosingTheWindowAsksToQuitOnce) {
    Drain();
    // A window-close notice and SDL_QUIT together must yield exactly one Quit event.
    PushWindowEvent(platform->WindowId(), SDL_WINDOWEVENT_CLOSE);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    std::vector<PlatformEvent> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EventType::Quit);
}

TEST_F(SdlWindow, FullScreenCoversTheDisplayAndGoesBackToTheWindow) {
    platform->Surface().Initialize();
    SDL_Rect display;
    ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(platform->Window()), &display), 0);
    platform->SetFullscreen(true);
    EXPECT_TRUE(platform->IsFullscreen());
    ASSERT_TRUE(WaitFor(EventType::Resized));
    // The display when the window manager grants it; without one (bare Xvfb) the window keeps
    // its size, and the picture must keep to it.
    int realW = 0, realH = 0;
    // The surface must match the real drawable size, whichever of the two sizes the window ended
    // up with.
    RealDrawableSize(platform->Window(), realW, realH);
    EXPECT_EQ(platform->Surface().Width(), realW);
    EXPECT_EQ(platform->Surface().Height(), realH);
    EXPECT_TRUE((realW == display.w && realH == display.h) || (realW == 684 && realH == 556));

    platform->SetFullscreen(false);
    EXPECT_FALSE(platform->IsFullscreen());
    // Leaving fullscreen drops the borderless flag and restores the 684 by 556 size.
    EXPECT_FALSE(SDL_GetWindowFlags(platform->Window()) & SDL_WINDOW_BORDERLESS);
    ASSERT_TRUE(WaitFor(EventType::Resized));
    EXPECT_EQ(platform->Surface().Width(), 684);
    EXPECT_EQ(platform->Surface().Height(), 556);
}

TEST_F(SdlWindow, JoystickIsReadFromTheFirstDeviceAndSurvivesReplugging) {
    // The platform reads the first device, which would be the real joystick and not the virtual
    // one.
    if (SDL_NumJoysticks() > 0) GTEST_SKIP() << "a real joystick is attached";
    JoystickReading r;
    EXPECT_FALSE(platform->ReadJoystick(r));

    // A virtual controller with 2 axes, 12 buttons and no hats.
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 12, 0);
    if (index < 0) GTEST_SKIP() << "no virtual joysticks: " << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr);
    SDL_JoystickSetVirtualAxis(stick, 0, -32768);
    SDL_JoystickSetVirtualAxis(stick, 1, 32767);
    SDL_JoystickSetVirtualButton(stick, 0, 1);
    SDL_JoystickSetVirtualButton(stick, 2, 1);
    SDL_JoystickSetVirtualButton(stick, 11, 1);  // beyond the ten the game knows
    ASSERT_TRUE(platform->ReadJoystick(r));
    // The axes map as JoystickAxisValue does, and pressed buttons 0 and 2 set bits 0 and 2, giving
    // 0b101.
    EXPECT_EQ(r.x, 0u);
    EXPECT_EQ(r.y, 65535u);
    EXPECT_EQ(r.buttons, 0b101u);

    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    // Draining lets the platform handle the device removal before it is read again.
    Drain();
    EXPECT_FALSE(platform->ReadJoystick(r));

    index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 10, 0);
    ASSERT_GE(index, 0);
    Drain();
    // The new device reads at rest, centred with no buttons, which shows the platform opened it
    // after the replug.
    ASSERT_TRUE(platform->ReadJoystick(r));
    EXPECT_EQ(r.x, 32767u);
    EXPECT_EQ(r.y, 32767u);
    EXPECT_EQ(r.buttons, 0u);
    SDL_JoystickDetachVirtual(index);
}

// Adds a log window over 200 lines; the view follows the fixture's lines vector, and LinesChanged
// must be called after each change to it.
class SdlLogWindow : public SdlWindow {
protected:
    void SetUp() override {
        SdlWindow::SetUp();
        // The base SetUp may have skipped, in which case platform is unset and must not be used.
        if (IsSkipped()) return;
        for (int i = 0; i < 200; ++i) lines.push_back("Line " + std::to_string(i));
        // The cast relies on the SDL platform creating an SdlLogView.
        view = static_cast<SdlLogView*>(platform->CreateLogView(lines));
        ASSERT_NE(view, nullptr);
    }
    std::vector<std::string> lines;
    SdlLogView* view = nullptr;
};

TEST_F(SdlLogWindow, StartsHiddenAndFollowsNewLines) {
    EXPECT_FALSE(view->IsVisible());
    int w = 0, h = 0;
    SDL_GetWindowSize(view->Window(), &w, &h);
    EXPECT_EQ(w, 435);
    EXPECT_EQ(h, 346);
    EXPECT_STREQ(SDL_GetWindowTitle(view->Window()), "Log");
    // LinesChanged scrolls to the bottom: with 200 lines the top line is past 150, one more line
    // moves it by one, and an empty list resets it to 0.
    view->LinesChanged();
    int bottom = view->TopLine();
    EXPECT_GT(bottom, 150);
    lines.push_back("one more");
    view->LinesChanged();
    EXPECT_EQ(view->TopLine(), bottom + 1);
    lines.clear();
    view->LinesChanged();
    EXPECT_EQ(view->TopLine(), 0);
}

TEST_F(SdlLogWindow, ItsEventsScrollItAndNeverReachTheGame) {
    view->Show();
    view->LinesChanged();
    Drain();
    int bottom = view->TopLine();
    uint32_t logId = view->WindowId();
    PushKey(logId, SDL_SCANCODE_UP);
    PushKey(logId, SDL_SCANCODE_UP, false);
    PushText(logId, "x");
    PushWheel(logId, 1);
    PushWindowEvent(logId, SDL_WINDOWEVENT_CLOSE);
    PushKey(platform->WindowId(), SDL_SCANCODE_Z);
    std::vector<PlatformEvent> events = Drain();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, EventType::KeyDown);
    EXPECT_EQ(events[0].key, 90u);
    // Events addressed to the log window never reach the game: Up scrolls one line and a wheel
    // step three, giving bottom - 1 - 3; the key release and the text change nothing, and only Z
    // on the game window comes through, as key 90.
    EXPECT_EQ(view->TopLine(), bottom - 1 - 3);
    // Closing the log window hides it; the game goes on.
    EXPECT_FALSE(view->IsVisible());
}

TEST_F(SdlLogWindow, HideButtonHidesAndShowingAgainKeepsTheLines) {
    view->Show();
    view->LinesChanged();
    Drain();
    SDL_Rect b = view->HideButtonRect();
    // Clicks the centre of the hide button; showing again must keep the scroll position and the
    // lines.
    PushClick(view->WindowId(), b.x + b.w / 2, b.y + b.h / 2);
    Drain();
    EXPECT_FALSE(view->IsVisible());
    int top = view->TopLine();
    view->Show();
    EXPECT_TRUE(view->IsVisible());
    EXPECT_EQ(view->TopLine(), top);
    EXPECT_EQ(lines.size(), 200u);
}

TEST_F(SdlLogWindow, DrawsWhiteTextOnBlack) {
    if (!view->HasFont()) GTEST_SKIP() << "no font";
    lines = {"Starting Driftlance 2 1.0", "UNABLE TO FIND BACKGROUND : "};
    view->Show();
    view->LinesChanged();
    Drain();  // draws once the queue is empty
    int w = 0, h = 0;
    std::vector<uint32_t> px = view->ReadPixels(w, h);
    ASSERT_EQ(size_t(w) * h, px.size());
    ASSERT_GT(w, 300);
    // The top byte is masked off so only the colour channels are compared.
    auto at = [&](int x, int y) { return px[size_t(y) * w + x] & 0xFFFFFF; };
    int white = 0, other = 0;
    // In the top-left 200 by 32 area, pure white pixels are counted, and any non-black pixel whose
    // three channels differ counts as coloured; greys from smoothing are allowed.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 200; ++x) {
            uint32_t c = at(x, y);
            if (c == 0xFFFFFF) ++white;
            else if (c != 0 && ((c >> 16) != (c & 0xFF) || ((c >> 8) & 0xFF) != (c & 0xFF))) ++other;
        }
    EXPECT_GT(white, 100);  // two lines of bold text
    EXPECT_EQ(other, 0);    // grey shades only: white on black
    EXPECT_EQ(at(100, 150), 0u);  // below the text the box stays black
}

}  // namespace
}  // namespace dl2
