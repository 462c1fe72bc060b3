// The tray pet and the desktop pet on the in-memory platform: moods from the timer and
// clicks, the tray icon's frames, and the desktop panel's placement, frames and mouse.
#include <gtest/gtest.h>

#include <fstream>

#include <fmt/format.h>

#include "desktop_pet/desktop_pet.h"
#include "pet/pet.h"
#include "support/recording_app.h"
#include "timer/timer_service.h"

using namespace tandlet;
using namespace tandlet::desktop_pet;
using namespace tandlet::pet;
using namespace tandlet::settings;
using platform::Monitor;
using platform::PetMouseEvent;
using platform::PetMouseType;

namespace {

// Drives the tray and desktop pets by hand: tests move the clock with advance, call a worker step
// and then look at what arrived on the in-memory tray or panel. The app reference points into rec,
// so rec must be declared first.
class PetSurfaces : public ::testing::Test {
  protected:
    test_support::RecordingApp rec;
    platform::headless::HeadlessApp& app = rec.app;
    // Number of the next tray frame. It starts at 1 because the frame drawn at start-up is number
    // 0, and expected pictures in the tests must use the same numbers.
    uint64_t n = 1;

    TrayPetStep step() {
        auto s = tray_pet_worker_step(app, n++);
        // The step hands its frame to the main queue; without draining it the tray would still
        // show the previous picture.
        app.drain_main_queue();
        return s;
    }
    timer::TimerState& timer_state() { return *app.state<timer::TimerState>(); }
    void timer(timer::EngineOperation op) {
        // A failed ASSERT leaves this helper but not the test that called it, so the test runs on
        // after reporting the failure.
        ASSERT_TRUE(timer::mutate_and_emit(app, timer_state(), op).ok());
    }
    void write_settings(const std::string& text) {
        std::filesystem::create_directories(rec.dirs.path() / "config");
        std::ofstream(rec.dirs.path() / "config" / "settings.json") << text;
    }
    static std::string settings_json(const char* species, const char* theme) {
        // Doubled braces are how fmt writes a literal brace; the two single pairs take the species
        // and the theme. The other values stay fixed so that a changed picture comes from those
        // two.
        return fmt::format(
            R"({{"focusMinutes":25,"shortBreakMinutes":5,"longBreakMinutes":15,)"
            R"("longBreakInterval":4,"displayMode":"menuBar","petSpeed":50,"petOpacity":100,)"
            R"("notificationsEnabled":true,"petSpecies":"{}","pixelTheme":"{}"}})",
            species, theme);
    }
};

TEST_F(PetSurfaces, StartUpFrameIsTheIdlePetTitledTandlet) {
    const auto& tray = app.tray();
    EXPECT_EQ(tray.title, std::optional<std::string>("Tandlet"));
    auto idle = pet_rgba_frame(PetSpecies::Tomato, PetBehavior::Idle, 0, std::nullopt,
                               PixelTheme::Tomato, false);
    EXPECT_EQ(tray.image.width, 18u);
    EXPECT_EQ(tray.image.rgba, idle.rgba);
    // Start-up counts as an interaction, so the time until the pet dozes off runs from here.
    EXPECT_EQ(pet_mood(app).last_interaction_ms.load(), uint64_t(app.wall_ms()));
}

TEST_F(PetSurfaces, DozesAfterNinetySecondsAndAClickCheersItUp) {
    // The limit is exclusive: at exactly 90,000 ms the pet is still awake, and one more
    // millisecond puts it to sleep.
    app.advance(90'000);
    EXPECT_EQ(step().behavior, PetBehavior::Idle);
    app.advance(1);
    auto asleep = step();
    EXPECT_EQ(asleep.behavior, PetBehavior::Sleep);
    EXPECT_EQ(asleep.frame.title, std::optional<std::string>("Tandlet"));
    EXPECT_EQ(app.tray().image.rgba, asleep.frame.rgba);

    trigger_tray_pet_happy(app);  // the icon changes at once
    EXPECT_EQ(app.tray().image.rgba, pet_rgba_frame(PetSpecies::Tomato, PetBehavior::Happy, 0,
                                                    std::nullopt, PixelTheme::Tomato, false)
                                         .rgba);
    app.advance(1'000);
    trigger_tray_pet_happy(app);  // a second click 1 s later
    // The second click restarts the 1,400 ms of cheer. Counted from the first click this moment is
    // 2,399 ms, so Happy here shows that the later click set the end.
    app.advance(1'399);
    EXPECT_EQ(step().behavior, PetBehavior::Happy);
    app.advance(1);
    // Idle and not Sleep, although start-up is more than 92 seconds back: the clicks also
    // restarted the wait for dozing off.
    EXPECT_EQ(step().behavior, PetBehavior::Idle);
}

TEST_F(PetSurfaces, WalksWithTheCountdownWhileFocusing) {
    timer([](timer::TimerEngine& e) { return e.start(); });
    auto walking = step();
    EXPECT_EQ(walking.behavior, PetBehavior::Walk);
    // A walking strip of 36, five characters of "25:00" at 8 each and 2 more make 78. The paused
    // pet below needs just 18 for itself, which gives 60.
    EXPECT_EQ(walking.frame.width, 36u + 5 * 8 + 2);
    // The countdown is part of the picture, so the title beside it is empty instead of "Tandlet".
    EXPECT_EQ(walking.frame.title, std::optional<std::string>(""));
    EXPECT_EQ(app.tray().title, std::optional<std::string>(""));
    EXPECT_EQ(walking.frame.rgba, pet_rgba_frame(PetSpecies::Tomato, PetBehavior::Walk, 1, "25:00",
                                                 PixelTheme::Tomato, false)
                                      .rgba);

    timer([](timer::TimerEngine& e) { return e.pause(); });
    auto paused = step();
    EXPECT_EQ(paused.behavior, PetBehavior::Idle);
    EXPECT_EQ(paused.frame.width, 18u + 5 * 8 + 2) << "the countdown stays";
}

// The strip's walk carries the pet off its right edge (the frames at the largest offset);
// square tray icons are drawn from the whole pet that comes with every frame.
TEST_F(PetSurfaces, EveryFrameCarriesTheWholePetStandingStillForSquareIcons) {
    // Counts the pixels with a non-zero alpha in the leftmost columns. The column of pixel i is i
    // % width, and the limit keeps the countdown digits, right of the strip, out of the count.
    auto opaque = [](const std::vector<uint8_t>& rgba, uint32_t width, uint32_t columns) {
        size_t count = 0;
        for (size_t i = 0; i < rgba.size() / 4; ++i)
            count += (i % width) < columns && rgba[i * 4 + 3];
        return count;
    };
    timer([](timer::TimerEngine& e) { return e.start(); });
    bool saw_a_cut_strip = false;
    for (int i = 0; i < 6; ++i) {
        // Read before step, which uses this number and then raises n; the reference picture must
        // be of the same frame.
        const uint64_t at = n;
        auto walking = step();
        ASSERT_EQ(walking.behavior, PetBehavior::Walk);
        const PetRgbaFrame still = pet_rgba_frame(PetSpecies::Tomato, PetBehavior::Walk, at,
                                                  std::nullopt, PixelTheme::Tomato, true);
        ASSERT_EQ(walking.frame.pet.width, 18u);
        ASSERT_EQ(walking.frame.pet.height, 18u);
        const size_t whole = opaque(still.rgba, still.width, still.width);
        // Compares the number of visible pixels and not the pictures themselves, which is enough
        // to notice a pet that lost a part at the edge.
        EXPECT_EQ(opaque(walking.frame.pet.rgba, 18, 18), whole) << at;
        // Only the first 36 columns belong to the walk. One frame in the six with fewer visible
        // pixels than the whole pet is enough.
        saw_a_cut_strip |= opaque(walking.frame.rgba, walking.frame.width, 36) < whole;
    }
    EXPECT_TRUE(saw_a_cut_strip) << "the strip itself stays as it was";
}

TEST_F(PetSurfaces, EatsWhenAFocusPeriodCompletesThenCheersThroughTheBreak) {
    // A focus period of one second lets a single timer step complete it; the breaks keep 300 and
    // 900 seconds.
    ASSERT_TRUE(timer::apply_timer_config_and_emit(app, timer_state(), {1, 300, 900, 4}).ok());
    timer([](timer::TimerEngine& e) { return e.start(); });
    EXPECT_EQ(step().behavior, PetBehavior::Walk);
    ASSERT_TRUE(timer::timer_worker_step(app).has_value());  // focus ends, count 0 -> 1
    EXPECT_EQ(step().behavior, PetBehavior::Eat);
    // Eating lasts 1,400 ms with the end excluded: still Eat after 1,399, and the cheer of the
    // break from 1,400 on.
    app.advance(1'399);
    EXPECT_EQ(step().behavior, PetBehavior::Eat);
    app.advance(1);
    EXPECT_EQ(step().behavior, PetBehavior::Happy);

    // A reset brings the count back to 0; the next completed period feeds the pet again.
    timer([](timer::TimerEngine& e) { return e.reset(); });
    EXPECT_EQ(step().behavior, PetBehavior::Idle);
    // The remembered count has to follow the reset down. If it stayed at 1, the next completion
    // would bring the count to 1 again and would not look like a new one.
    EXPECT_EQ(pet_mood(app).last_completed_focus_sessions.load(), 0u);
    timer([](timer::TimerEngine& e) { return e.start(); });
    ASSERT_TRUE(timer::timer_worker_step(app).has_value());
    EXPECT_EQ(step().behavior, PetBehavior::Eat);
}

TEST_F(PetSurfaces, SettingsChooseThePetAndUnreadableOnesFallBackToTomato) {
    // Started and then paused, the timer shows its countdown while the pet stands idle, so the
    // expected pictures carry "25:00" with Idle.
    timer([](timer::TimerEngine& e) { return e.start(); });
    timer([](timer::TimerEngine& e) { return e.pause(); });
    write_settings(settings_json("fox", "neon"));
    EXPECT_EQ(step().frame.rgba, pet_rgba_frame(PetSpecies::Fox, PetBehavior::Idle, 1, "25:00",
                                                PixelTheme::Neon, false)
                                     .rgba);
    // The fox from the previous file is not kept: a file that does not parse gives the default pet
    // and theme, at frame number 2.
    write_settings("{ not json");
    EXPECT_EQ(step().frame.rgba, pet_rgba_frame(PetSpecies::Tomato, PetBehavior::Idle, 2, "25:00",
                                                PixelTheme::Tomato, false)
                                     .rgba);
}

TEST_F(PetSurfaces, AFrameLikeTheOneOnTheIconIsNotSentAgain) {
    const uint64_t start = app.tray().images_set;
    // Takes the frame number from the caller instead of n, so that a test can choose numbers that
    // give equal or different pictures.
    auto frame = [&](uint64_t counter) {
        auto s = tray_pet_worker_step(app, counter);
        app.drain_main_queue();
        return s.frame;
    };
    // The idle pet wags its tail every other frame; the start-up frame is number 0.
    const auto first = frame(1);
    EXPECT_EQ(app.tray().images_set, start + 1);
    EXPECT_EQ(frame(3), first);
    EXPECT_EQ(app.tray().images_set, start + 1) << "the same picture: the icon is left alone";
    frame(4);
    EXPECT_EQ(app.tray().images_set, start + 2);
    EXPECT_EQ(app.tray().image.rgba, frame(6).rgba);
    EXPECT_EQ(app.tray().images_set, start + 2);

    // The click's picture is the third one sent. Idle frame 6 was sent before it, yet it must go
    // out again as the fourth, so a new frame has to be compared with what the icon shows now and
    // not with the worker's own last frame.
    trigger_tray_pet_happy(app);  // the click's frame is on the icon now
    app.advance(1'400);
    frame(6);
    EXPECT_EQ(app.tray().images_set, start + 4) << "so the idle frame goes out again";
}

TEST_F(PetSurfaces, TheTrayWorkerRunsEvery550Ms) {
    auto& scheduler = app.headless_scheduler();
    start_tray_pet_worker(app);
    EXPECT_EQ(scheduler.next_deadline(), app.monotonic_ms() + 550);
    app.advance(549);
    EXPECT_EQ(scheduler.run_due(), 0u);
    app.advance(1);
    EXPECT_EQ(scheduler.run_due(), 1u);
    app.drain_main_queue();
    EXPECT_EQ(app.tray().image.rgba, pet_rgba_frame(PetSpecies::Tomato, PetBehavior::Idle, 1,
                                                    std::nullopt, PixelTheme::Tomato, false)
                                         .rgba)
        << "the worker's first frame is number 1";
    // The run was due at 1,100 ms after the start and comes at 2,550, by when 1,650 and 2,200 have
    // passed too. One run makes up for all three, and the next is set 550 ms from now.
    app.advance(2'000);  // a late run is not followed by a burst
    EXPECT_EQ(scheduler.run_due(), 1u);
    EXPECT_EQ(scheduler.next_deadline(), app.monotonic_ms() + 550);
}

// ---- desktop pet ----

Monitor monitor(int32_t wx, int32_t wy, uint32_t ww, uint32_t wh, double scale = 1,
                uint32_t w = 1920, uint32_t h = 1080) {
    Monitor m;
    m.name = "main";
    m.size = {w, h};
    // The work area is given in physical pixels from the top left with y growing down, while the
    // panel's frame is in points with y growing up.
    m.work_area = {{wx, wy}, {ww, wh}};
    m.scale_factor = scale;
    m.primary = true;
    return m;
}

TEST_F(PetSurfaces, ShowPlacesThePanelInsideTheWorkArea) {
    struct Case {
        const char* name;
        Monitor primary;
        double x, y;  // top-left, screen points, y up
    };
    // The panel is 120 points square and ends 12 points before the right edge: 1920 - 120 - 12 =
    // 1788. Its lower edge comes to 3, 0 and 48 in the first three rows, the last being the height
    // of the bottom panel. Scale 2 halves its pixels to the same points as the first row. In a
    // work area of 100 the same sum is negative, so x stops at 0.
    const Case cases[] = {
        {"top panel: the plain arithmetic already fits", monitor(0, 27, 1920, 1053), 1788, 123},
        {"no panel: lifted 24 points onto the screen", monitor(0, 0, 1920, 1080), 1788, 120},
        {"bottom panel: kept above it", monitor(0, 0, 1920, 1032), 1788, 168},
        {"scale 2, top panel", monitor(0, 54, 3840, 2106, 2, 3840, 2160), 1788, 123},
        {"narrow work area", monitor(0, 27, 100, 1053), 0, 123},
    };
    for (const Case& c : cases) {
        app.set_monitors({c.primary});
        ASSERT_TRUE(show_desktop_pet(app).ok()) << c.name;
        app.drain_main_queue();
        const auto& pet = app.pet();
        EXPECT_TRUE(pet.visible()) << c.name;
        EXPECT_EQ(pet.frame().x, c.x) << c.name;
        // The frame's y is its lower edge, so the top edge is y plus height; the stored position
        // refers to the top left corner.
        EXPECT_EQ(pet.frame().y + pet.frame().height, c.y) << c.name;
        EXPECT_EQ(desktop_pet_state(app).x.load(), int32_t(c.x)) << c.name;
        EXPECT_EQ(desktop_pet_state(app).y.load(), int32_t(c.y)) << c.name;
        EXPECT_EQ(pet.image().width, 120u);
        // 120 by 120 pixels of four bytes each.
        EXPECT_EQ(pet.image().rgba.size(), 57'600u);
    }
}

TEST_F(PetSurfaces, WithoutAPrimaryMonitorThePositionIsKept) {
    ASSERT_TRUE(set_desktop_pet_position(app, -2.5, 200.5).ok());
    EXPECT_EQ(desktop_pet_state(app).x.load(), -3) << "halves round away from zero";
    EXPECT_EQ(desktop_pet_state(app).y.load(), 201);
    ASSERT_TRUE(show_desktop_pet(app).ok());
    app.drain_main_queue();
    // The test sets no monitor, so show has nothing to place the panel by and uses the rounded
    // position, even though x is negative.
    EXPECT_EQ(app.pet().frame().x, -3);
    EXPECT_EQ(app.pet().frame().y + 120, 201);
}

TEST_F(PetSurfaces, RendersOnlyWhileShownAndDropsStaleFrames) {
    // Before the first show a step neither creates the panel nor uses up a frame number.
    desktop_pet_worker_step(app, default_app_settings());
    app.drain_main_queue();
    EXPECT_FALSE(app.pet().exists());
    EXPECT_EQ(desktop_pet_state(app).frame_index.load(), 0u);

    app.set_monitors({monitor(0, 27, 1920, 1053)});
    ASSERT_TRUE(show_desktop_pet(app).ok());
    app.drain_main_queue();
    ASSERT_TRUE(app.pet().visible());
    const auto shown = app.pet().image().rgba;

    // A frame still in flight when the pet is hidden is never shown.
    AppSettings walking = default_app_settings();
    // A different opacity makes this frame unlike the one on the panel, so the comparison after
    // hiding would notice it.
    walking.pet_opacity = 20;
    desktop_pet_worker_step(app, walking);
    // Hidden before the queue is drained: the frame was made while the pet was visible but arrives
    // afterwards, and has to be checked again on arrival.
    ASSERT_TRUE(hide_desktop_pet(app).ok());
    app.drain_main_queue();
    EXPECT_FALSE(app.pet().visible());
    EXPECT_EQ(app.pet().image().rgba, shown);
    desktop_pet_worker_step(app, walking);
    app.drain_main_queue();
    EXPECT_FALSE(app.pet().visible());
}

TEST_F(PetSurfaces, TheDesktopWorkerIsScheduledOnlyWhileThePetIsShown) {
    auto& scheduler = app.headless_scheduler();
    // Started while the pet is hidden, the worker leaves no timer behind; showing the pet later is
    // what schedules its frames.
    start_desktop_pet_worker(app);
    EXPECT_EQ(scheduler.pending(), 0u) << "hidden: nothing to draw";
    write_settings(R"({"focusMinutes":25,"shortBreakMinutes":5,"longBreakMinutes":15,)"
                   R"("longBreakInterval":4,"displayMode":"desktop","petSpeed":100,)"
                   R"("petOpacity":100,"notificationsEnabled":true})");
    app.set_monitors({monitor(0, 27, 1920, 1053)});
    ASSERT_TRUE(show_desktop_pet(app).ok());
    app.drain_main_queue();
    // Read after show, which may already have drawn, so the count below is relative.
    const uint64_t first = desktop_pet_state(app).frame_index.load();
    EXPECT_EQ(scheduler.next_deadline(), app.monotonic_ms() + 80) << "speed 100: 80 ms frames";
    app.advance(80);
    EXPECT_EQ(scheduler.run_due(), 1u);
    app.drain_main_queue();
    EXPECT_EQ(desktop_pet_state(app).frame_index.load(), first + 1);

    ASSERT_TRUE(hide_desktop_pet(app).ok());
    // Hiding takes the pending run out of the scheduler at once, with no drain of the main queue
    // in between.
    EXPECT_EQ(scheduler.pending(), 0u);
    app.advance(10'000);
    EXPECT_EQ(scheduler.run_due(), 0u);
    EXPECT_EQ(desktop_pet_state(app).frame_index.load(), first + 1) << "hidden: renders nothing";
}

TEST_F(PetSurfaces, ClickCheersBothPetsAndDragMovesThePanel) {
    app.set_monitors({monitor(0, 27, 1920, 1053)});
    ASSERT_TRUE(show_desktop_pet(app).ok());
    app.drain_main_queue();
    // The first pair is the pointer within the panel, the second on the screen. With the panel's
    // lower left corner at (1788, 3), the point (60, 60) is (1848, 63) on the screen.
    auto mouse = [&](PetMouseType type, double wx, double wy, double sx, double sy) {
        app.pet().deliver_mouse(PetMouseEvent{type, wx, wy, sx, sy});
    };

    // A 3-point wobble is still a click.
    const uint64_t frames = desktop_pet_state(app).frame_index.load();
    mouse(PetMouseType::Down, 60, 60, 1848, 63);
    mouse(PetMouseType::Dragged, 63, 60, 1851, 63);
    mouse(PetMouseType::Up, 63, 60, 1851, 63);
    EXPECT_EQ(app.pet().frame().x, 1788) << "no move within 5 points";
    EXPECT_EQ(pet_mood(app).happy_until_ms.load(), uint64_t(app.wall_ms()) + 1400);
    // A click draws one frame right away, without waiting for the worker.
    EXPECT_EQ(desktop_pet_state(app).frame_index.load(), frames + 1);
    EXPECT_EQ(step().behavior, PetBehavior::Happy) << "the tray pet cheers too";

    // A 10-point drag moves the panel by the pointer's screen movement and is no click.
    app.advance(5'000);
    mouse(PetMouseType::Down, 60, 60, 1848, 63);
    // The screen movement is 10.5 to the right and 5.5 down, which differs from the movement
    // within the panel on purpose of the check: 1788 + 10.5 = 1798.5 and 123 - 5.5 = 117.5. The
    // stored position is rounded to 1799 and 118.
    mouse(PetMouseType::Dragged, 70, 55, 1858.5, 57.5);
    EXPECT_EQ(app.pet().frame().x, 1798.5);
    EXPECT_EQ(app.pet().frame().y + 120, 117.5);
    EXPECT_EQ(desktop_pet_state(app).x.load(), 1799);
    EXPECT_EQ(desktop_pet_state(app).y.load(), 118);
    mouse(PetMouseType::Up, 60, 60, 1858.5, 57.5);  // back within 5 points, but it dragged
    // The earlier cheer ended 1,400 ms after its click and 5,000 have passed, so an end still in
    // the past means this release started no new one.
    EXPECT_LT(pet_mood(app).happy_until_ms.load(), uint64_t(app.wall_ms()));
    EXPECT_EQ(desktop_pet_state(app).frame_index.load(), frames + 1);

    // The next frame keeps the dragged place.
    desktop_pet_worker_step(app, default_app_settings());
    app.drain_main_queue();
    // Drawing places the panel from the stored whole numbers, so the half point of the drag is
    // gone: 1799 and not 1798.5.
    EXPECT_EQ(app.pet().frame().x, 1799);
}

}  // namespace
