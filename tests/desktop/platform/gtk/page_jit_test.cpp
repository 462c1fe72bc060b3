// The JavaScript JIT switch for the pages' web processes and the programs this one starts.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/gtk/page_jit.h"

#include <glib.h>

namespace tandlet::desktop_test {
namespace {

// The JIT switch is set only where the user has not set one, and only a switch this program
// set is kept from the programs it starts.
TEST(PageJit, SetsTheSwitchUnlessTheUserDidAndKeepsItsOwnFromOtherPrograms) {
    using platform::gtk::environment_for_programs;
    using platform::gtk::pages_without_jit;
    const char* before = g_getenv("JSC_useJIT");
    const std::optional<std::string> kept =
        before ? std::optional<std::string>(before) : std::nullopt;
    auto has = [](const std::vector<char*>& env, std::string_view entry) {
        EXPECT_EQ(env.back(), nullptr);
        return std::any_of(env.begin(), env.end() - 1,
                           [&](const char* e) { return std::string_view(e) == entry; });
    };
    char path[] = "PATH=/usr/bin";
    char ours[] = "JSC_useJIT=false";
    char* environment[] = {path, ours, nullptr};

    g_unsetenv("JSC_useJIT");
    EXPECT_TRUE(pages_without_jit());
    EXPECT_STREQ(g_getenv("JSC_useJIT"), "false");
    const auto without = environment_for_programs(environment, true);
    EXPECT_EQ(without.size(), 2u);
    EXPECT_TRUE(has(without, "PATH=/usr/bin"));
    EXPECT_FALSE(has(without, "JSC_useJIT=false"));

    g_setenv("JSC_useJIT", "true", TRUE);
    EXPECT_FALSE(pages_without_jit());
    EXPECT_STREQ(g_getenv("JSC_useJIT"), "true");
    const auto users = environment_for_programs(environment, false);
    EXPECT_EQ(users.size(), 3u);
    EXPECT_TRUE(has(users, "JSC_useJIT=false"));

    if (kept)
        g_setenv("JSC_useJIT", kept->c_str(), TRUE);
    else
        g_unsetenv("JSC_useJIT");
}

}  // namespace
}  // namespace tandlet::desktop_test
