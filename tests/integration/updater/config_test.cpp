// The configuration built into the program: where updates come from and the key they are
// signed with.
#include <gtest/gtest.h>

#include "updater/config.h"
#include "updater/minisign.h"

namespace tandlet {
namespace {

TEST(UpdaterConfigTest, ProgramConfigurationIsAnHttpsEndpointAndAMinisignKey) {
    auto c = updater::embedded_config();
    EXPECT_EQ(c.endpoint.rfind("https://", 0), 0u);
    EXPECT_TRUE(c.endpoint.ends_with("stable/latest.json"));
    EXPECT_EQ(c.public_key.size(), 152u);
    EXPECT_TRUE(updater::parse_public_key(c.public_key));
    EXPECT_EQ(c.current_version, TANDLET_PROJECT_VERSION);
    EXPECT_TRUE(c.ca_file.empty());
    EXPECT_TRUE(c.target.empty());
}

}  // namespace
}  // namespace tandlet
