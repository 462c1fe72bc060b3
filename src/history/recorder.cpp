#include "history/recorder.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include <fmt/format.h>

#include "common/diagnostics.h"
#include "history/dates.h"
#include "history/kept_rows.h"
#include "history/repository.h"

namespace tandlet::history {

namespace {

// While rows wait, the writer tries again after this long, doubling up to the longest.
constexpr int64_t kFirstRetryMs = 15'000;
constexpr int64_t kLongestRetryMs = 300'000;

Result<std::filesystem::path> kept_file(const platform::App& app) {
    auto db = TRY(database_path(app));
    return db.parent_path() / kKeptRowsFileName;
}

// Reads the kept file once; a file that cannot be read is left where it is (and never
// replaced) until a later try reads it.
void read_kept_file(platform::App& app, HistoryState& state) {
    if (state.file_read) return;
    auto file = kept_file(app);
    if (!file) return;
    auto rows = read_kept_rows(*file);
    if (!rows) {
        if (rows.kind() != ErrorKind::Corrupt) {
            report_failure("kept focus sessions could not be read", rows.error());
            return;
        }
        // A file that holds no rows: moved aside for whoever wants to look, not lost.
        std::filesystem::path aside = *file;
        aside += ".unreadable";
        std::error_code ec;
        std::filesystem::rename(*file, aside, ec);
        report_failure("kept focus sessions were unreadable and moved to " + aside.string(),
                       rows.error());
        if (ec) return;
        rows = std::vector<NewFocusSession>{};
    }
    state.file_read = true;
    // Rows kept in memory meanwhile came after the file's.
    std::vector<HistoryState::KeptRow> all;
    for (auto& row : *rows) all.push_back({std::move(row), 0});
    for (auto& kept : state.kept) all.push_back(std::move(kept));
    state.kept = std::move(all);
}

void save_kept_file(platform::App& app, HistoryState& state) {
    if (!state.file_read) return;  // an unread file is never replaced
    auto file = kept_file(app);
    if (!file) return;
    std::vector<NewFocusSession> rows;
    for (const auto& kept : state.kept) rows.push_back(kept.row);
    if (Status saved = write_kept_rows(*file, rows); !saved)
        report_failure("kept focus sessions are held in memory only", saved.error());
}

// A retry while rows wait, a little later each time; none when every row is written.
void schedule_retry(platform::App& app, HistoryState& state) {
    if (state.kept.empty()) {
        state.retry.stop();
        state.retry_delay_ms = 0;
        state.told = false;
        return;
    }
    state.retry_delay_ms = state.retry_delay_ms == 0
                               ? kFirstRetryMs
                               : std::min(state.retry_delay_ms * 2, kLongestRetryMs);
    state.retry.start(app.scheduler(), app.monotonic_ms() + state.retry_delay_ms,
                      [&app]() -> std::optional<int64_t> {
                          write_kept_rows_later(app);
                          return std::nullopt;
                      });
}

// Writes kept rows oldest first, stopping at the first that cannot be written so that the
// order holds. True when none is left.
bool write_kept(platform::App& app, HistoryState& state) {
    read_kept_file(app, state);
    if (state.kept.empty()) return true;
    const size_t before = state.kept.size();
    auto db = open_store(app);
    size_t written = 0;
    if (db) {
        for (; written < state.kept.size(); ++written) {
            Status s = insert_session_once(*db, state.kept[written].row);
            if (s) continue;
            // A row that can never be stored would hold up every row after it.
            if (s.kind() == ErrorKind::InvalidArgument) {
                report_failure("a kept focus session was dropped", s.error());
                continue;
            }
            break;
        }
    }
    state.kept.erase(state.kept.begin(), state.kept.begin() + std::ptrdiff_t(written));
    if (state.kept.size() != before) save_kept_file(app, state);
    return state.kept.empty();
}

void keep(platform::App& app, HistoryState& state, NewFocusSession row) {
    state.kept.push_back({std::move(row), state.phase_ends});
    save_kept_file(app, state);
}

// Writes the row after the kept ones, or keeps it. Holds the state's lock.
Result<FocusSession> store_row(platform::App& app, HistoryState& state, NewFocusSession row) {
    // A row that can never be stored is refused rather than kept.
    TRY(check_saved_session(row));
    Result<FocusSession> stored = fail("");
    if (!write_kept(app, state)) {
        stored = fail(ErrorKind::Unavailable,
                      "Failed to insert focus session: earlier focus sessions are still waiting "
                      "to be written");
    } else if (auto db = open_store(app); !db) {
        stored = std::move(db).take_error();
    } else if (auto id = insert_session(*db, row); !id) {
        stored = std::move(id).take_error();
    } else {
        // Stored, even if reading it back fails: it is not kept again.
        return load_session(*db, *id);
    }
    keep(app, state, std::move(row));
    return stored;
}

}  // namespace

NewFocusSession completed_focus_session(platform::App& app, uint32_t duration_seconds) {
    using namespace std::chrono;
    // The process's TZ may have changed since the zone rules were last loaded.
    tzset();
    const SysNanos ended{milliseconds(app.wall_ms())};
    const SysNanos started = ended - seconds(duration_seconds);
    // Across a daylight-saving change the start and the end carry different offsets.
    const seconds end_offset = local_utc_offset(floor<seconds>(ended));
    const seconds start_offset = local_utc_offset(floor<seconds>(started));
    return NewFocusSession{format_rfc3339(started, start_offset), format_rfc3339(ended, end_offset),
                           duration_seconds};
}

Result<FocusSession> record_completed_focus_session(platform::App& app, uint32_t duration_seconds) {
    NewFocusSession row = completed_focus_session(app, duration_seconds);
    HistoryState* state = app.state<HistoryState>();
    if (!state) {
        auto db = TRY(open_store(app));
        return insert_completed_session(db, row);
    }
    std::lock_guard lock(state->mutex);
    auto stored = store_row(app, *state, std::move(row));
    schedule_retry(app, *state);
    return stored;
}

Status record_phase_end(platform::App& app, const std::optional<NewFocusSession>& completed) {
    HistoryState* found = app.state<HistoryState>();
    if (!found) {
        if (!completed) return {};
        auto db = TRY(open_store(app));
        TRY(insert_session(db, *completed));
        return {};
    }
    HistoryState& state = *found;
    Status result;
    bool tell = false;
    {
        std::lock_guard lock(state.mutex);
        state.phase_ends += 1;
        if (!completed)
            write_kept(app, state);
        else if (auto stored = store_row(app, state, *completed); !stored)
            result = std::move(stored).take_error();
        // A row kept at an earlier phase end has now waited a whole phase.
        tell = !state.told && std::any_of(state.kept.begin(), state.kept.end(), [&](auto& k) {
            return k.kept_at_phase_end < state.phase_ends;
        });
        if (tell) state.told = true;
        schedule_retry(app, state);
    }
    if (tell && state.tell_rows_unsaved) state.tell_rows_unsaved(app);
    return result;
}

void write_kept_rows_later(platform::App& app) {
    app.run_in_background([&app] {
        HistoryState* state = app.state<HistoryState>();
        if (!state) return;
        std::lock_guard lock(state->mutex);
        write_kept(app, *state);
        schedule_retry(app, *state);
    });
}

std::vector<NewFocusSession> kept_rows(platform::App& app) {
    std::vector<NewFocusSession> rows;
    HistoryState* state = app.state<HistoryState>();
    if (!state) return rows;
    std::lock_guard lock(state->mutex);
    for (const auto& kept : state->kept) rows.push_back(kept.row);
    return rows;
}

}  // namespace tandlet::history
