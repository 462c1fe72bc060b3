#include "data/store.h"

#include <system_error>

#include <fmt/format.h>

#include "data/repository.h"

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

    // Directories are made with 0777 before the umask, as mkdir does.
    const std::filesystem::path dir = path->parent_path();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec)
        return fail(ErrorKind::Io, fmt::format("Failed to create data directory {}: {}",
                                               dir.string(), ec.message()));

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
