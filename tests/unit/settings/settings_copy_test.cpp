// The frequent readers' copy of the settings: read once, then again only when the file
// changed (a new file, an edit in place, a removal, new permissions) or changed so recently
// that a second change could keep the same stamp; a save replaces it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/headless/headless_app.h"
#include "settings/settings_copy.h"
#include "settings/settings_file.h"
#include "support/temp_dir.h"

using namespace tandlet;
using namespace tandlet::settings;
using std::chrono::seconds;
using Clock = std::chrono::system_clock;

namespace {

struct SettingsCopyTest : ::testing::Test {
    test_support::TempDir dir;
    platform::headless::HeadlessApp app{dir.path() / "config", dir.path() / "data"};
    std::filesystem::path file = dir.path() / "config" / "settings.json";
    Clock::time_point now = Clock::now();
    int reads = 0;
    SettingsCopy copy{[this](platform::App&) -> Result<AppSettings> {
                          ++reads;
                          // The real reader, on a lock of the test's own.
                          auto guard = lock_settings_io(lock);
                          return read_settings_unlocked(file);
                      },
                      [this] { return now; }};
    SettingsIoLock lock;

    void write(uint32_t focus_minutes) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << R"({"focusMinutes":)" << focus_minutes
                            << R"(,"shortBreakMinutes":5,"longBreakMinutes":15,)"
                               R"("longBreakInterval":4,"displayMode":"menuBar","petSpeed":50,)"
                               R"("petOpacity":100,"notificationsEnabled":true})";
    }
    uint32_t focus() {
        auto settings = copy.get(app);
        EXPECT_TRUE(settings.ok()) << settings.error();
        return settings.ok() ? settings->focus_minutes : 0;
    }
    void later(int s) { now += seconds(s); }
};

TEST_F(SettingsCopyTest, AnUnchangedFileIsReadOnce) {
    write(30);
    later(3);
    EXPECT_EQ(focus(), 30u);
    for (int i = 0; i < 100; ++i) focus();
    EXPECT_EQ(reads, 1);
}

TEST_F(SettingsCopyTest, EveryKindOfOutsideChangeIsReadOnce) {
    write(30);
    later(3);
    EXPECT_EQ(focus(), 30u);

    // Each write below differs in size too: this test's clock runs ahead of the file times,
    // and a real edit within the same time step would otherwise keep the stamp.
    write(100);  // in place
    now = Clock::now() + seconds(3);
    EXPECT_EQ(focus(), 100u);
    focus();
    EXPECT_EQ(reads, 2);

    std::filesystem::remove(file);
    EXPECT_EQ(focus(), 25u) << "no file: the defaults";
    focus();
    EXPECT_EQ(reads, 3);

    write(7);  // created again
    now = Clock::now() + seconds(3);
    EXPECT_EQ(focus(), 7u);
    EXPECT_EQ(reads, 4);

    ::chmod(file.c_str(), 0);  // a new status time, read with the same rules as at start
    auto unreadable = copy.get(app);
    if (::geteuid() != 0) {  // root reads anything
        ASSERT_FALSE(unreadable.ok());
        EXPECT_EQ(unreadable.error().rfind("Failed to read settings " + file.string(), 0), 0u);
        (void)copy.get(app);
        EXPECT_EQ(reads, 5) << "a failed read is kept as well";
    }
    ::chmod(file.c_str(), 0644);
}

TEST_F(SettingsCopyTest, AFileChangedMomentsAgoIsReadAgainUntilItSettles) {
    write(30);
    EXPECT_EQ(focus(), 30u);
    EXPECT_EQ(focus(), 30u);
    EXPECT_EQ(reads, 2) << "a second edit within the same time step would keep the stamp";
    later(3);
    focus();
    focus();
    EXPECT_EQ(reads, 3) << "settled: read once more, then kept";
}

TEST_F(SettingsCopyTest, AFrequentReaderLooksAtTheFileOnlyAsOftenAsItAsks) {
    using std::chrono::milliseconds;
    auto every_second = [this] { return copy.get(app, milliseconds(1000))->focus_minutes; };
    write(30);
    later(3);
    const Clock::time_point looked = now;
    EXPECT_EQ(every_second(), 30u);
    write(100);  // an outside edit
    now = looked + milliseconds(999);
    EXPECT_EQ(every_second(), 30u) << "within the second the copy stands";
    now = looked + milliseconds(1000);
    EXPECT_EQ(every_second(), 100u);
    write(7);
    now -= seconds(60);
    EXPECT_EQ(every_second(), 7u) << "a clock set back looks at once";
    write(45);
    EXPECT_EQ(focus(), 45u) << "a reader that asks for no delay looks every time";
    EXPECT_EQ(reads, 4);
}

TEST_F(SettingsCopyTest, ASaveReplacesTheCopy) {
    write(30);
    later(3);
    EXPECT_EQ(focus(), 30u);
    AppSettings saved = default_app_settings();
    saved.focus_minutes = 45;
    write(45);
    copy.replace(saved, stamp_of(file));
    later(3);
    EXPECT_EQ(focus(), 45u);
    EXPECT_EQ(reads, 1);
}

}  // namespace
