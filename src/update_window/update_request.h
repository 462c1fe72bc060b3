#pragma once
// The pending update-check request, brokered from the settings window to the update window.
#include <optional>

#include "common/json.h"
#include "common/poison_mutex.h"
#include "common/result.h"

namespace tandlet::update_window {

enum class UpdateRequestKind { Automatic, Manual };

const char* to_string(UpdateRequestKind kind);
Json to_json(std::optional<UpdateRequestKind> kind);  // "automatic", "manual" or null

// Managed state: at most one pending request; a manual one is never downgraded.
struct UpdateRequestState {
    PoisonMutex<std::optional<UpdateRequestKind>> pending;
};

inline constexpr const char* kUpdateRequestUnavailable = "Update request state is unavailable";

// Records a request and answers the kind now pending.
Result<UpdateRequestKind> record_update_request(UpdateRequestState& state, bool manual);
// Takes the pending kind out, leaving nothing pending.
Result<std::optional<UpdateRequestKind>> take_update_request(UpdateRequestState& state);

}  // namespace tandlet::update_window
