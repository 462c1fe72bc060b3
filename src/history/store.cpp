#include "history/store.h"

#include <system_error>

#include <fmt/format.h>

#include "common/private_paths.h"
#include "history/repository.h"

namespace tandlet::data {

namespace {

// Usually every object exists and the batch only confirms it; inside one transaction that
// takes the file's lock once instead of once per statement. A transaction that holds a read
// lock and then must write is not allowed to wait for another connection's write lock
// (SQLite answers "database is locked" at once rather than risk a deadlock), so after any
// failure the batch runs again statement by statement, where every statement waits for
// locks through the busy timeout and reports its own error.
Status install_schema(Connection& db) {
    if (db.execute_batch("BEGIN") && db.execute_batch(kSessionsSchema) &&
        db.execute_batch("COMMIT"))
        return {};
    (void)db.execute_batch("ROLLBACK");
    return db.execute_batch(kSessionsSchema);
}

}  // namespace

Result<std::filesystem::path> database_path(const platform::App& app) {
    auto dir = app.data_dir();
    if (!dir)
        return with_context(std::move(dir).take_error(), "Failed to resolve app data directory: ");
    return *dir / kDatabaseFileName;
}

Result<Connection> open_store(const platform::App& app) {
    auto path = database_path(app);
    if (!path) return std::move(path).take_error();

    const std::filesystem::path dir = path->parent_path();
    if (std::error_code ec = create_private_directories(dir))
        return fail(ErrorKind::Io, fmt::format("Failed to create data directory {}: {}",
                                               dir.string(), ec.message()));
    // SQLite creates a database 0644 and gives its journal the database's mode: made 0600
    // here first, both stay private. An existing file keeps its mode.
    if (std::error_code ec = create_private_file(*path))
        return fail(ErrorKind::Io,
                    fmt::format("Failed to open database {}: {}", path->string(), ec.message()));

    auto db = Connection::open(path->string());
    if (!db)
        return fail(ErrorKind::Io,
                    fmt::format("Failed to open database {}: {}", path->string(), db.error()));
    if (auto s = db->set_busy_timeout(kBusyTimeoutMs); !s)
        return fail(ErrorKind::Io,
                    fmt::format("Failed to open database {}: {}", path->string(), s.error()));
    if (auto s = install_schema(*db); !s)
        return with_context(std::move(s).take_error(), "Failed to initialize sessions schema: ");
    return db;
}

}  // namespace tandlet::data
