/*
 * Keeps the one pending update request behind a mutex: recording merges into the slot and taking
 * empties it. A poisoned lock becomes an error, so it cannot pass for an empty slot.
 */
#include "update_window/update_request.h"

#include <utility>

namespace tandlet::update_window {

const char* to_string(UpdateRequestKind kind) {
    return kind == UpdateRequestKind::Manual ? "manual" : "automatic";
}

Json to_json(std::optional<UpdateRequestKind> kind) {
    return kind ? Json(to_string(*kind)) : Json(nullptr);
}

Result<UpdateRequestKind> record_update_request(UpdateRequestState& state, bool manual) {
    auto pending = state.pending.lock();
    if (!pending) return fail(kUpdateRequestUnavailable);
    std::optional<UpdateRequestKind>& kind = **pending;
    // Read before the slot is overwritten: automatic after manual stays manual, while an empty
    // slot simply takes the new kind.
    const bool keep_manual = kind == UpdateRequestKind::Manual;
    kind = manual || keep_manual ? UpdateRequestKind::Manual : UpdateRequestKind::Automatic;
    return *kind;
}

Result<std::optional<UpdateRequestKind>> take_update_request(UpdateRequestState& state) {
    auto pending = state.pending.lock();
    if (!pending) return fail(kUpdateRequestUnavailable);
    // Reading and clearing share one lock, so a request is not handed out twice.
    return std::exchange(**pending, std::nullopt);
}

}  // namespace tandlet::update_window
