// The atomic file replace.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ios>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/atomic_file.h"
#include "common/file_io.h"
#include "common/result.h"
#include "support/temp_dir.h"

namespace tandlet {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct AtomicReplace : ::testing::Test {
    test_support::TempDir dir;
    fs::path target = dir.path() / "file";
    fs::path temporary = dir.path() / ".file.tmp";

    void SetUp() override { std::ofstream(target) << "old"; }
    std::optional<ReplaceFailure> replace(std::function<Status(int)> write,
                                          std::optional<mode_t> mode = std::nullopt) {
        return replace_file(
            {.target = target, .temporary = temporary, .mode = mode, .write = std::move(write)});
    }
    static Status writes(int fd) { return write_all(fd, "new"); }
    std::size_t entries() const {
        return std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
    }
};

TEST_F(AtomicReplace, PutsTheNewContentsInPlaceWithTheModeAsked) {
    EXPECT_FALSE(replace(writes, 0751));
    EXPECT_EQ(slurp(target), "new");
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0751u);
    EXPECT_EQ(entries(), 1u) << "the temporary file was left";
}

// Each step that can fail leaves the old file as it was and no temporary file beside it.
TEST_F(AtomicReplace, AFailedStepKeepsTheOldFileAndSaysWhichStep) {
    auto failure = replace([](int) -> Status { return fail(ErrorKind::Corrupt, "bad bytes"); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step, ReplaceStep::Write);
    EXPECT_EQ(failure->cause.text, "bad bytes");
    EXPECT_EQ(failure->cause.kind, ErrorKind::Corrupt);
    EXPECT_EQ(slurp(target), "old");
    EXPECT_EQ(entries(), 1u);

    // A folder in the target's place cannot be renamed over.
    fs::remove(target);
    fs::create_directories(target / "inside");
    failure = replace(writes);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step, ReplaceStep::Rename);
    EXPECT_EQ(failure->cause.kind, ErrorKind::Io);
    EXPECT_EQ(entries(), 1u) << "the temporary file was left";

    // A folder that does not exist takes no temporary file.
    target = dir.path() / "gone" / "file";
    failure = replace(writes);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->step, ReplaceStep::Create);
    EXPECT_EQ(failure->cause.kind, ErrorKind::Io);
}

// The temporary file has a name nobody can foresee and is made anew: whatever waits under the
// name given (a folder, a link to another file, a file someone keeps open through a second
// name) is left as it was, neither followed nor put in place.
TEST_F(AtomicReplace, WhatWaitsUnderTheTemporaryNameIsLeftAlone) {
    const fs::path victim = dir.path() / "victim";
    struct Case {
        const char* name;
        std::function<void()> plant;
    };
    const Case cases[] = {
        {"folder", [&] { fs::create_directories(temporary); }},
        {"link", [&] { fs::create_symlink(victim, temporary); }},
        {"second name",
         [&] {
             std::ofstream(temporary) << "planted";
             fs::remove(victim);
             fs::create_hard_link(temporary, victim);
         }},
    };
    for (const auto& c : cases) {
        std::ofstream(target) << "old";
        if (!fs::exists(victim)) std::ofstream(victim) << "victim";
        c.plant();
        const std::string before = slurp(victim);
        auto failure = replace(writes);
        EXPECT_FALSE(failure) << c.name;
        EXPECT_EQ(slurp(target), "new") << c.name;
        EXPECT_EQ(slurp(victim), before) << c.name;
        EXPECT_FALSE(fs::equivalent(target, victim)) << c.name;
        EXPECT_TRUE(fs::exists(fs::symlink_status(temporary))) << c.name << ": not ours to remove";
        EXPECT_EQ(entries(), 3u) << c.name << ": a temporary file was left";
        fs::remove_all(temporary);
        fs::remove(victim);
    }
}

// Without a mode asked for, a replaced file keeps the mode its user gave it, and a new file
// is its user's alone, whatever the umask lets through.
TEST_F(AtomicReplace, KeepsAnExistingModeAndMakesNewFilesPrivate) {
    const mode_t umask_before = ::umask(022);
    for (mode_t existing : {0755u, 0640u, 0604u, 0600u}) {
        fs::permissions(target, fs::perms(existing));
        EXPECT_FALSE(replace(writes)) << std::oct << existing;
        EXPECT_EQ(slurp(target), "new");
        EXPECT_EQ(fs::status(target).permissions(), fs::perms(existing)) << std::oct << existing;
    }
    fs::remove(target);
    EXPECT_FALSE(replace(writes));
    EXPECT_EQ(slurp(target), "new");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0600));
    ::umask(umask_before);
}

}  // namespace
}  // namespace tandlet
