#pragma once
// The timer's recording of completed focus periods, which never loses one: a row that cannot
// be written now (the database locked past the wait, the disk full, the folder read-only) is
// kept, in memory and in a small file beside the database, and written at the next chance
// (the next phase end, the next start, a retry while rows wait), in order and once. A row
// that waited a whole phase is told to the user, once until every kept row is written.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "common/result.h"
#include "history/records.h"
#include "history/store.h"
#include "platform/platform.h"
#include "platform/scheduled_task.h"

namespace tandlet::history {

// Managed state of the focus history.
struct HistoryState {
    // How long a statement waits for another connection's lock before it fails.
    std::atomic<int> busy_timeout_ms{kBusyTimeoutMs};
    // Tells the user that a completed period has not been written for a whole phase. Set once
    // by start-up; runs on the background queue.
    std::function<void(platform::App&)> tell_rows_unsaved;

    // ---- the writer's own (background queue) ----
    struct KeptRow {
        NewFocusSession row;
        uint64_t kept_at_phase_end = 0;  // the phase end that kept it (0: a kept file at start)
    };
    std::mutex mutex;
    bool file_read = false;  // the kept file was read (only then is it ever replaced)
    std::vector<KeptRow> kept;
    uint64_t phase_ends = 0;
    bool told = false;
    int64_t retry_delay_ms = 0;
    platform::ScheduledTask retry;
};

// The row of a focus period that ended now (the application's wall clock) and lasted
// `duration_seconds`, both instants in local time with the offset in force at each.
NewFocusSession completed_focus_session(platform::App& app, uint32_t duration_seconds);

// Stores a focus period that ended now, after any kept rows; on failure the row is kept and
// the error given.
Result<FocusSession> record_completed_focus_session(platform::App& app, uint32_t duration_seconds);

// The history's part of a phase end, on the background queue: kept rows are written, the
// completed focus period's row (if the phase was one) after them, and the user is told once
// when a row has waited since the phase end before. An error when the new row was kept.
Status record_phase_end(platform::App& app, const std::optional<NewFocusSession>& completed);

// Writes the kept rows now if there are any (the start of the program and each retry), on the
// background queue.
void write_kept_rows_later(platform::App& app);

// The rows waiting to be written, oldest first (tests and diagnostics).
std::vector<NewFocusSession> kept_rows(platform::App& app);

}  // namespace tandlet::history
