// The user's settings and history are theirs alone: under the usual umask 022 the folders
// Tandlet makes are 0700 and the files it makes 0600, the database's journal included, while
// a file the user already gave another mode keeps it.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "app/page_requests.h"
#include "common/private_paths.h"
#include "settings/settings.h"
#include "support/recording_app.h"

using namespace tandlet;
namespace fs = std::filesystem;

namespace {

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// The process's umask for the test's length.
struct Umask {
    explicit Umask(mode_t mask) : previous(::umask(mask)) {}
    ~Umask() { ::umask(previous); }
    mode_t previous;
};

Result<Json> invoke(test_support::RecordingApp& r, const std::string& window,
                    const std::string& cmd, const Json& args) {
    return app::handle_page_request(r.app, window, cmd, args);
}

TEST(PrivateFiles, FoldersAndFilesMadeAtFirstUseAreTheUsersAlone) {
    Umask usual(022);
    test_support::RecordingApp r;
    const fs::path config = r.dirs.path() / "config";
    const fs::path data = r.dirs.path() / "data";

    auto saved = invoke(r, "settings", "settings_save",
                        {{"settings", settings::to_json(settings::default_app_settings())}});
    ASSERT_TRUE(saved.ok()) << saved.error();
    auto session = invoke(r, "popover", "focus_session_save",
                          {{"startedAt", "2025-03-07T09:00:00Z"},
                           {"endedAt", "2025-03-07T09:25:00Z"},
                           {"durationSeconds", 1500}});
    ASSERT_TRUE(session.ok()) << session.error();

    EXPECT_EQ(mode_of(config), 0700u);
    EXPECT_EQ(mode_of(config / "settings.json"), 0600u);
    EXPECT_EQ(mode_of(data), 0700u);
    const fs::path db = data / "tandlet.sqlite3";
    EXPECT_EQ(mode_of(db), 0600u);

    // SQLite gives the journal of a write in progress the database's mode.
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer,
                           "BEGIN IMMEDIATE; DELETE FROM sessions WHERE id = -1; "
                           "CREATE TABLE pending_probe(x);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    const fs::path journal = data / "tandlet.sqlite3-journal";
    ASSERT_TRUE(fs::exists(journal));
    EXPECT_EQ(mode_of(journal), 0600u);
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
}

TEST(PrivateFiles, ModesTheUserChoseAreKept) {
    Umask usual(022);
    test_support::RecordingApp r(false);
    const fs::path config = r.dirs.path() / "config";
    const fs::path data = r.dirs.path() / "data";
    fs::create_directories(config);
    fs::create_directories(data);
    ::chmod(config.c_str(), 0750);
    ::chmod(data.c_str(), 0755);
    std::ofstream(config / "settings.json") << "{}\n";
    ::chmod((config / "settings.json").c_str(), 0640);

    (void)app::create_start_windows(r.app);
    ASSERT_TRUE(invoke(r, "settings", "settings_save",
                       {{"settings", settings::to_json(settings::default_app_settings())}})
                    .ok());
    ASSERT_TRUE(invoke(r, "activity", "focus_daily_summary", {{"date", "2025-03-07"}}).ok());

    EXPECT_EQ(mode_of(config), 0750u);
    EXPECT_EQ(mode_of(config / "settings.json"), 0640u);
    EXPECT_EQ(mode_of(data), 0755u);
    // A database Tandlet makes anew is private even in a folder the user opened.
    EXPECT_EQ(mode_of(data / "tandlet.sqlite3"), 0600u);
}

TEST(PrivateFiles, HelpersMakeOnlyWhatIsMissingAndRefuseWhatIsNoFolder) {
    Umask usual(022);
    test_support::TempDir dirs;
    const fs::path deep = dirs.path() / "a" / "b" / "c";
    const mode_t top = mode_of(dirs.path());
    ASSERT_FALSE(create_private_directories(deep));
    for (const fs::path& p : {dirs.path() / "a", dirs.path() / "a" / "b", deep})
        EXPECT_EQ(mode_of(p), 0700u) << p;
    EXPECT_EQ(mode_of(dirs.path()), top);            // an existing folder is left alone
    ASSERT_FALSE(create_private_directories(deep));  // again: nothing to do

    std::ofstream(dirs.path() / "file") << "x";
    EXPECT_EQ(create_private_directories(dirs.path() / "file" / "below"),
              std::make_error_code(std::errc::not_a_directory));

    const fs::path made = deep / "made";
    ASSERT_FALSE(create_private_file(made));
    EXPECT_EQ(mode_of(made), 0600u);
    ::chmod(made.c_str(), 0644);
    std::ofstream(made) << "kept";
    ASSERT_FALSE(create_private_file(made));
    EXPECT_EQ(mode_of(made), 0644u);
    EXPECT_EQ(fs::file_size(made), 4u);
    // A link planted where the file is to be made is not followed.
    fs::create_symlink(dirs.path() / "elsewhere", deep / "link");
    EXPECT_FALSE(fs::exists(dirs.path() / "elsewhere"));
    (void)create_private_file(deep / "link");
    EXPECT_FALSE(fs::exists(dirs.path() / "elsewhere"));
}

}  // namespace
