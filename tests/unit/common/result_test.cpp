// Errors with a kind, carried through every result and its context.
#include <string>

#include <gtest/gtest.h>

#include "common/result.h"

namespace tandlet {
namespace {

TEST(ErrorKinds, TravelWithTheTextThroughEveryResultAndItsContext) {
    Result<int> unclassified = fail("plain");
    EXPECT_EQ(unclassified.kind(), ErrorKind::Failed);

    Result<int> missing = fail(ErrorKind::NotFound, "no session with id 4");
    auto said = with_context(std::move(missing), "Failed to load focus session: ");
    EXPECT_EQ(said.error(), "Failed to load focus session: no session with id 4");
    EXPECT_EQ(said.kind(), ErrorKind::NotFound);

    Status io = fail(ErrorKind::Io, "disk full");
    Status wrapped = with_context(std::move(io), "Failed to sync settings: ");
    EXPECT_EQ(wrapped.error(), "Failed to sync settings: disk full");
    EXPECT_EQ(wrapped.kind(), ErrorKind::Io);

    // Across result types: the error itself moves on, kind and all.
    Result<std::string> moved = with_context(std::move(wrapped).take_error(), "Saving: ");
    EXPECT_EQ(moved.error(), "Saving: Failed to sync settings: disk full");
    EXPECT_EQ(moved.kind(), ErrorKind::Io);
    EXPECT_STREQ(to_string(moved.kind()), "I/O");
}

}  // namespace
}  // namespace tandlet
