#include "history/store.h"

#include <system_error>

#include <fmt/format.h>

#include "common/private_paths.h"
#include "history/recorder.h"
#include "history/repository.h"

namespace tandlet::history {

namespace {

struct SchemaPresent {
    bool table = false;
    bool everything = false;
};

// One read of the catalogue: which of the table and its indexes exist already.
Result<SchemaPresent> schema_present(Connection& db) {
    auto stmt = TRY(db.prepare(
        "SELECT COALESCE(SUM(type = 'table' AND name = 'sessions'), 0), COUNT(*) "
        "FROM sqlite_master WHERE (type = 'table' AND name = 'sessions') OR (type = 'index' AND "
        "name IN ('idx_sessions_focus_date', 'idx_sessions_day_totals'))"));
    auto row = TRY(stmt.step());
    auto table = stmt.column_int64(0);
    auto count = stmt.column_int64(1);
    if (!row || !table || !count) return fail(ErrorKind::Corrupt, "unreadable schema");
    return SchemaPresent{*table > 0, *count == 3};
}

// Usually every object exists, and one read of the catalogue says so without taking a write
// lock. Otherwise the batch runs inside one transaction, which takes the file's lock once. A
// transaction that holds a read lock and then must write is not allowed to wait for another
// connection's write lock (SQLite answers "database is locked" at once rather than risk a
// deadlock), so after a failure the batch runs again statement by statement, where every
// statement waits for locks through the busy timeout. When the table exists, a missing index
// that still cannot be added is left for a later open: indexes only make reads faster, and a
// file from an earlier build stays readable beside a writer that holds it for long.
Status install_schema(Connection& db) {
    auto present = TRY(schema_present(db));
    if (present.everything) return {};
    if (db.execute_batch("BEGIN") && db.execute_batch(kSessionsSchema) &&
        db.execute_batch("COMMIT"))
        return {};
    (void)db.execute_batch("ROLLBACK");
    Status installed = db.execute_batch(kSessionsSchema);
    if (!installed && present.table) return {};
    return installed;
}

int busy_timeout_ms(const platform::App& app) {
    const HistoryState* state = app.state<HistoryState>();
    return state ? state->busy_timeout_ms.load() : kBusyTimeoutMs;
}

}  // namespace

Result<std::filesystem::path> database_path(const platform::App& app) {
    auto dir = TRY(with_context(app.data_dir(), "Failed to resolve app data directory: "));
    return dir / kDatabaseFileName;
}

Result<Connection> open_store(const platform::App& app) {
    auto path = TRY(database_path(app));

    const std::filesystem::path dir = path.parent_path();
    if (std::error_code ec = create_private_directories(dir))
        return fail(ErrorKind::Io, fmt::format("Failed to create data directory {}: {}",
                                               dir.string(), ec.message()));
    // SQLite creates a database 0644 and gives its journal the database's mode: made 0600
    // here first, both stay private. An existing file keeps its mode.
    if (std::error_code ec = create_private_file(path))
        return fail(ErrorKind::Io,
                    fmt::format("Failed to open database {}: {}", path.string(), ec.message()));

    auto db = Connection::open(path.string());
    if (!db)
        return fail(ErrorKind::Io,
                    fmt::format("Failed to open database {}: {}", path.string(), db.error()));
    if (auto s = db->set_busy_timeout(busy_timeout_ms(app)); !s)
        return fail(ErrorKind::Io,
                    fmt::format("Failed to open database {}: {}", path.string(), s.error()));
    TRY(with_context(install_schema(*db), "Failed to initialize sessions schema: "));
    return db;
}

}  // namespace tandlet::history
