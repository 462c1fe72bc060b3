// The replies a page waits for: owned by the window's link, answered once, and never kept
// alive by an answer still queued when the window or the program ends.
#include "platform/gtk/owed_replies.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tandlet::platform::gtk {
namespace {

// Stands for a page's reply and its script context: counts the references still held.
struct CountedReply {
    std::shared_ptr<int> alive;
    std::string page;
};

using Owed = OwedReplies<CountedReply>;

TEST(OwedReplies, AnAnswerStillQueuedWhenTheWindowEndsKeepsNoReplyAlive) {
    auto alive = std::make_shared<int>(0);
    std::vector<std::string> answered;
    auto link = std::make_unique<Owed>();
    // The answer's closure, queued on the main loop and not yet run.
    std::function<void()> queued = [owner = link.get(), ticket = link->owe({alive, "settings"}),
                                    &answered] {
        Owed::pay(owner, ticket, [&](CountedReply& reply) { answered.push_back(reply.page); });
    };
    EXPECT_EQ(alive.use_count(), 2);

    link.reset();
    EXPECT_EQ(alive.use_count(), 1) << "the queued closure still holds the reply";
    queued();
    EXPECT_TRUE(answered.empty()) << "a reply that went with its window was answered";
}

TEST(OwedReplies, EachReplyIsAnsweredOnceAndThenLetGo) {
    auto alive = std::make_shared<int>(0);
    Owed link;
    auto first = link.owe({alive, "popover"});
    auto second = link.owe({alive, "activity"});
    std::vector<std::string> answered;
    auto answer = [&](CountedReply& reply) { answered.push_back(reply.page); };

    EXPECT_TRUE(Owed::pay(&link, second, answer));
    EXPECT_FALSE(Owed::pay(&link, second, answer));
    EXPECT_EQ(link.size(), 1u);
    EXPECT_EQ(alive.use_count(), 2);
    EXPECT_TRUE(Owed::pay(&link, first, answer));
    EXPECT_EQ(answered, (std::vector<std::string>{"activity", "popover"}));
    EXPECT_EQ(link.size(), 0u);
    EXPECT_EQ(alive.use_count(), 1);
}

}  // namespace
}  // namespace tandlet::platform::gtk
