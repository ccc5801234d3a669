/*
 * Checks the headless platform, which has no window or devices and is driven entirely by the
 * caller. Pushed events come back from PollEvent in order, and it returns false once the queue is
 * empty. A joystick reads only between PlugJoystick and UnplugJoystick. ShowMessage writes one
 * line to standard error and also keeps the message. Each instance has its own event queue,
 * recording surface and clock, and that clock moves only through Advance and SleepMs.
 */
#include <gtest/gtest.h>

#include "platform/headless/HeadlessPlatform.h"

namespace dl2 {
namespace {

TEST(HeadlessPlatform, DeliversPushedEventsInOrderThenNothing) {
    HeadlessPlatform p;
    p.Push({EventType::KeyDown, 38});
    p.Push({EventType::Char, 0, 'a'});
    p.Push({EventType::Quit});
    PlatformEvent e;
    ASSERT_TRUE(p.PollEvent(e));
    EXPECT_EQ(e.type, EventType::KeyDown);
    EXPECT_EQ(e.key, 38u);
    ASSERT_TRUE(p.PollEvent(e));
    EXPECT_EQ(e.type, EventType::Char);
    EXPECT_EQ(e.ch, 'a');
    ASSERT_TRUE(p.PollEvent(e));
    EXPECT_EQ(e.type, EventType::Quit);
    EXPECT_FALSE(p.PollEvent(e));
}

TEST(HeadlessPlatform, JoystickReadsOnlyWhilePluggedIn) {
    HeadlessPlatform p;
    JoystickReading r;
    r.x = 5;
    EXPECT_FALSE(p.ReadJoystick(r));
    EXPECT_EQ(r.x, 5u);  // a failed read leaves the caller's values alone
    p.PlugJoystick({0, 65535, 0b101});
    ASSERT_TRUE(p.ReadJoystick(r));
    EXPECT_EQ(r.x, 0u);
    EXPECT_EQ(r.y, 65535u);
    EXPECT_EQ(r.buttons, 0b101u);
    p.UnplugJoystick();
    EXPECT_FALSE(p.ReadJoystick(r));
}

TEST(HeadlessPlatform, MessagesBecomeOneLineOnStandardError) {
    HeadlessPlatform p;
    testing::internal::CaptureStderr();
    // Each of the \r and \n characters becomes a space, so the two lines join with two spaces.
    p.ShowMessage("Sound", "init failed\r\nno device");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Sound: init failed  no device\n");
    ASSERT_EQ(p.Messages().size(), 1u);
}

TEST(HeadlessPlatform, HasARecordingSurfaceAndNoWindowParts) {
    HeadlessPlatform p(320, 200);
    std::vector<std::string> lines;
    EXPECT_TRUE(p.Headless());
    EXPECT_EQ(p.Surface().Width(), 320);
    EXPECT_EQ(p.Surface().Height(), 200);
    // Surface and Recording return the same object.
    EXPECT_EQ(&p.Surface(), &p.Recording());
    EXPECT_EQ(p.CreateLogView(lines), nullptr);
    EXPECT_FALSE(p.IsFullscreen());
    p.SetFullscreen(true);
    EXPECT_TRUE(p.IsFullscreen());
}

TEST(HeadlessPlatform, SeveralLiveSideBySideOnTheirOwnClocks) {
    HeadlessPlatform a, b;
    a.Advance(10);
    a.SleepMs(5);
    // Advance and SleepMs both move the clock forward: 10 + 5 = 15.
    EXPECT_EQ(a.TicksMs(), 15u);
    a.Push({EventType::Quit});
    PlatformEvent e;
    // The second platform's clock and queue are untouched by the first.
    EXPECT_EQ(b.TicksMs(), 0u);
    EXPECT_FALSE(b.PollEvent(e));
    EXPECT_TRUE(a.PollEvent(e));
}

}  // namespace
}  // namespace dl2
