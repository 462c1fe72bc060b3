/*
 * Checks reading and atomic writing of a settings file on a real file system, and the lock around
 * settings I/O. The file tests put raw bytes into a directory, call the read or the write, then
 * compare the result, the start of the error text and the bytes left on disk. A read may also
 * write, to repair the species, and when no temporary file can be made it fails with the same
 * error as a write.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>

#include "settings/settings_file.h"
#include "support/temp_dir.h"

using namespace tandlet;
using namespace tandlet::settings;
namespace fs = std::filesystem;

namespace {

const char* kValid = R"({"focusMinutes":25,"shortBreakMinutes":5,"longBreakMinutes":15,
  "longBreakInterval":4,"displayMode":"desktop","petSpeed":50,"petOpacity":100,
  "notificationsEnabled":false})";

// Binary mode keeps NUL bytes as they are. A file that can't be opened gives an empty string, like
// an empty file.
std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void put(const fs::path& p, const std::string& text) {
    // The stream is a temporary destroyed at the end of this statement, so the text is flushed and
    // the file closed before the caller reads it.
    std::ofstream(p, std::ios::binary) << text;
}

// Builds the path that error messages are expected to name: for process 42, `settings.json` gives
// `settings.json.42.tmp` in the same directory.
fs::path temporary_for(const fs::path& target) {
    return target.parent_path() / fmt::format("{}.json.{}.tmp", target.stem().string(), getpid());
}

// A settings file in `dir` whose name leaves no room within the name limit for a temporary
// file beside it (those get a random suffix), so that replacing it fails at the first step.
fs::path without_room_for_temporaries(const fs::path& dir) {
    // With a NAME_MAX of 255 the name has 245 + 5 = 250 bytes: the file itself can be created, but
    // even `.1.tmp` adds six bytes and passes the limit.
    return dir / (std::string(NAME_MAX - 10, 's') + ".json");
}

// Every entry of the directory other than the ones named.
std::vector<std::string> others_in(const fs::path& dir, std::vector<std::string> expected) {
    std::vector<std::string> extra;
    for (auto& e : fs::directory_iterator(dir)) {
        auto name = e.path().filename().string();
        if (std::find(expected.begin(), expected.end(), name) == expected.end())
            extra.push_back(name);
    }
    return extra;
}

// `dir` must stay declared before `path`, whose initialiser uses it.
struct SettingsFile : ::testing::Test {
    test_support::TempDir dir;
    fs::path path = dir.path() / "settings.json";
};

TEST_F(SettingsFile, MissingFileReadsAsDefaultsAndCreatesNothing) {
    auto s = read_settings_unlocked(path);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(*s, default_app_settings());
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(SettingsFile, UnusableFilesFailWithPathAndReason) {
    struct Case {
        std::string text;
        std::string error;  // after "Failed to parse settings <path>: "
    };
    Json without_focus = Json::parse(kValid);
    without_focus.erase("focusMinutes");
    // In the nesting case `{` is column 1 and `"x":` fills columns 2 to 5, so the n-th `[` is at
    // column 5 + n. The outer object is level 1, which makes the 256th bracket level 257, the
    // first one too deep, at column 261.
    for (const auto& c :
         {Case{"", "parse error at line 1, column 1"},
          Case{"{\"focusMinutes\": 25,", "parse error"}, Case{"[1, 2]", "invalid type: sequence"},
          Case{without_focus.dump(), "missing field `focusMinutes`"},
          // What a file system can leave after a crash: the old text, then NUL bytes.
          Case{std::string(kValid) + std::string(8, '\0'),
               "parse error at line 3, column 32: unexpected NUL byte"},
          Case{without_focus.dump().insert(
                   1, "\"x\":" + std::string(300, '[') + std::string(300, ']') + ","),
               "parse error at line 1, column 261: nested deeper than 256 levels"}}) {
        put(path, c.text);
        auto s = read_settings_unlocked(path);
        ASSERT_FALSE(s.ok()) << c.text;
        const std::string prefix = "Failed to parse settings " + path.string() + ": ";
        EXPECT_EQ(s.error().rfind(prefix, 0), 0u) << s.error();
        // Searching from the end of the prefix keeps the path from supplying the match by chance.
        EXPECT_NE(s.error().find(c.error, prefix.size()), std::string::npos) << s.error();
        EXPECT_EQ(slurp(path), c.text) << "a failed read never writes";
    }
}

TEST_F(SettingsFile, InvalidNumberFormsFailTheRead) {
    for (const char* number : {"-1", "2.5", "25.0", "4294967296", "\"25\""}) {
        Json j = Json::parse(kValid);
        std::string text = j.dump();
        // `25` occurs once in the dumped record, as the value of `focusMinutes`, so no other field
        // is hit.
        text.replace(text.find("25"), 2, number);
        put(path, text);
        auto s = read_settings_unlocked(path);
        ASSERT_FALSE(s.ok()) << number;
        EXPECT_EQ(s.error().rfind("Failed to parse settings " + path.string() + ": ", 0), 0u);
    }
}

TEST_F(SettingsFile, DirectoryOrInvalidUtf8FailsAsARead) {
    // Byte 0xff can't occur in UTF-8. The failure is reported as a read, not as a parse like
    // malformed JSON.
    put(path, std::string("{\"x\": \"\xff\"}"));
    auto s = read_settings_unlocked(path);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().rfind("Failed to read settings " + path.string() + ": ", 0), 0u)
        << s.error();
    fs::remove(path);
    fs::create_directory(path);
    s = read_settings_unlocked(path);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().rfind("Failed to read settings " + path.string() + ": ", 0), 0u)
        << s.error();
}

TEST_F(SettingsFile, OptionalFieldsMissingReadAsDefaultsWithoutRewrite) {
    put(path, kValid);
    auto s = read_settings_unlocked(path);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s->pet_species, PetSpecies::Tomato);
    EXPECT_EQ(s->pixel_theme, PixelTheme::Tomato);
    EXPECT_EQ(s->language, AppLanguage::System);
    EXPECT_TRUE(s->show_desktop_pet_countdown);
    EXPECT_TRUE(s->auto_check_updates);
    EXPECT_EQ(s->display_mode, DisplayMode::Desktop);
    EXPECT_FALSE(s->notifications_enabled);
    EXPECT_EQ(slurp(path), kValid);
}

TEST_F(SettingsFile, OutOfRangeValuesAreClampedOnReadButKeptInTheFile) {
    const std::string text = R"({"focusMinutes":0,"shortBreakMinutes":5,"longBreakMinutes":15,
      "longBreakInterval":40,"displayMode":"menuBar","petSpeed":250,"petOpacity":5,
      "notificationsEnabled":true})";
    put(path, text);
    auto s = read_settings_unlocked(path);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s->focus_minutes, 1u);
    EXPECT_EQ(s->long_break_interval, 12u);
    EXPECT_EQ(s->pet_speed, 100u);
    EXPECT_EQ(s->pet_opacity, 20u);
    EXPECT_EQ(slurp(path), text);

    // `focusMinutes` appears twice, which the read must accept. Both 500 and 501 clamp to 180, so
    // the check doesn't depend on which one wins.
    put(path, R"({"focusMinutes":500,"shortBreakMinutes":5,"longBreakMinutes":15,
      "longBreakInterval":4,"displayMode":"menuBar","petSpeed":1,"petOpacity":150,
      "notificationsEnabled":true,"focusMinutes":501})");
    s = read_settings_unlocked(path);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s->focus_minutes, 180u);
    EXPECT_EQ(s->pet_opacity, 100u);
}

TEST_F(SettingsFile, UnusableSpeciesIsRepairedInTheFileKeepingEverythingElse) {
    // A retired name, an unknown name, a number and null all read as the tomato here, although
    // `settings_from_json` on its own rejects unknown names and numbers.
    for (Json species : {Json("whitePup"), Json("unicorn"), Json(3), Json(nullptr)}) {
        Json j = Json::parse(kValid);
        j["petSpecies"] = species;
        j["zzExtra"] = {{"nested", true}};
        j["focusMinutes"] = 0;  // values are written back as read, not normalised
        put(path, j.dump());
        auto s = read_settings_unlocked(path);
        ASSERT_TRUE(s.ok()) << species << ": " << s.error();
        EXPECT_EQ(s->pet_species, PetSpecies::Tomato);
        // The sorted type is needed because the repair writes its keys in sorted order, whatever
        // order the file had before.
        SortedJson expected = SortedJson::parse(j.dump());
        expected["petSpecies"] = "tomato";
        EXPECT_EQ(slurp(path), expected.dump(2) + "\n") << species;
        EXPECT_TRUE(others_in(dir.path(), {"settings.json"}).empty());
    }
}

TEST_F(SettingsFile, CurrentSpeciesIsNeverRewritten) {
    Json j = Json::parse(kValid);
    j["petSpecies"] = "pig";
    const std::string text = j.dump();  // not the canonical layout, so a rewrite would show
    put(path, text);
    auto s = read_settings_unlocked(path);
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s->pet_species, PetSpecies::Pig);
    EXPECT_EQ(slurp(path), text);
}

TEST_F(SettingsFile, RepairThatCannotBeWrittenFailsTheReadAndLeavesTheFile) {
    Json j = Json::parse(kValid);
    j["petSpecies"] = "turtle";
    // Must change before the file is put there, so that the file and the expected temporary name
    // share the long stem.
    path = without_room_for_temporaries(dir.path());
    put(path, j.dump());
    auto s = read_settings_unlocked(path);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().rfind(
                  "Failed to create temporary settings " + temporary_for(path).string() + ": ", 0),
              0u)
        << s.error();
    EXPECT_EQ(slurp(path), j.dump());
}

TEST_F(SettingsFile, WriteCreatesDirectoriesAndPrettyPrintsSortedKeys) {
    fs::path nested = dir.path() / "a" / "b" / "settings.json";
    // Keys are out of order at both levels to show that nested objects are sorted too, and `é`
    // must not become an escape.
    SortedJson value = SortedJson::parse(R"({"b": [1, 2], "a": {"y": 1, "x": "é"}, "c": null})");
    ASSERT_TRUE(write_json_atomically(nested, value).ok());
    EXPECT_EQ(slurp(nested),
              "{\n  \"a\": {\n    \"x\": \"é\",\n    \"y\": 1\n  },\n  \"b\": [\n    1,\n    2\n"
              "  ],\n  \"c\": null\n}\n");
    EXPECT_TRUE(others_in(nested.parent_path(), {"settings.json"}).empty());
}

TEST_F(SettingsFile, FailedWritesLeaveTheOldFileAndNoTemporaryFile) {
    const std::string old_text = "{\"old\": true}\n";
    const SortedJson value = {{"new", true}};

    // The directory path is taken by a regular file.
    fs::path blocker = dir.path() / "blocked";
    put(blocker, "x");
    Status s = write_json_atomically(blocker / "settings.json", value);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().rfind("Failed to create settings directory " + blocker.string() + ": ", 0),
              0u)
        << s.error();
    EXPECT_EQ(slurp(blocker), "x");

    // No temporary file can be made beside the target.
    const fs::path cramped = without_room_for_temporaries(dir.path());
    put(cramped, old_text);
    s = write_json_atomically(cramped, value);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(
        s.error().rfind(
            "Failed to create temporary settings " + temporary_for(cramped).string() + ": ", 0),
        0u)
        << s.error();
    EXPECT_EQ(slurp(cramped), old_text);

    // The rename lands on a directory.
    fs::path target_dir = dir.path() / "occupied.json";
    fs::create_directory(target_dir);
    put(target_dir / "inside", old_text);
    s = write_json_atomically(target_dir, value);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error().rfind("Failed to commit settings " + target_dir.string() + ": ", 0), 0u)
        << s.error();
    EXPECT_EQ(slurp(target_dir / "inside"), old_text);

    // The rename fails after the temporary file was made, so the write has to remove that file
    // itself.
    EXPECT_EQ(others_in(dir.path(), {"blocked", cramped.filename().string(), "occupied.json"}),
              std::vector<std::string>{})
        << "no temporary file left behind";
}

// A poisoned lock stays poisoned for the life of its application.
TEST(SettingsLock, PoisonedLockIsReportedAndNeverCleared) {
    SettingsState state;
    ASSERT_TRUE(lock_settings_io(state.io).ok());
    try {
        // The guard is destroyed while the exception unwinds this block, and giving the lock back
        // that way poisons it, unlike the ordinary release above.
        auto guard = lock_settings_io(state.io);
        throw std::runtime_error("holder ends abnormally");
    } catch (const std::runtime_error&) {
    }
    // Ask twice, because the first refusal must not clear the state for the next caller.
    for (int i = 0; i < 2; ++i) {
        auto again = lock_settings_io(state.io);
        ASSERT_FALSE(again.ok());
        EXPECT_EQ(again.error(), "Settings I/O lock is poisoned");
    }
    SettingsState other;
    EXPECT_TRUE(lock_settings_io(other.io).ok()) << "another application's lock is free";
}

}  // namespace
