#pragma once
// Replies a page still waits for, owned in one place: the window's bridge link. Work that
// answers later (a history read, an update check on its thread) holds only a ticket, so an
// answer still queued when the window or the program ends keeps no reply alive, and a ticket
// whose reply went with its window answers nobody.
#include <cstddef>
#include <memory>
#include <set>
#include <utility>

namespace tandlet::platform::gtk {

template <typename Reply>
class OwedReplies {
  public:
    using Ticket = std::weak_ptr<Reply>;

    Ticket owe(Reply reply) {
        auto held = std::make_shared<Reply>(std::move(reply));
        held_.insert(held);
        return held;
    }

    // Main thread. Hands the reply to `answer` and forgets it; false when it is no longer
    // owed. `owner` may have ended: it is reached only while it still holds the reply.
    template <typename Answer>
    static bool pay(OwedReplies* owner, const Ticket& ticket, Answer&& answer) {
        std::shared_ptr<Reply> held = ticket.lock();
        if (!held) return false;
        std::forward<Answer>(answer)(*held);
        owner->held_.erase(held);
        return true;
    }

    std::size_t size() const { return held_.size(); }

  private:
    std::set<std::shared_ptr<Reply>> held_;
};

}  // namespace tandlet::platform::gtk
