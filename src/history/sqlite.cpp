/*
 * Wraps SQLite's C calls so that result codes come back as Result or Status values carrying an
 * error text. A Connection prepares a Statement; the caller then binds parameters, steps, and
 * reads the columns of the current row before stepping again. Each object owns one raw handle, and
 * a move leaves null behind, which SQLite's close and finalize calls accept. A Statement also
 * keeps the connection's raw handle to fetch error texts, so it survives a move of the Connection
 * but not its closing.
 */
#include "history/sqlite.h"

#include <sqlite3.h>

#include <utility>

namespace tandlet::history {

namespace {

// One connection per operation and thread: SQLite's per-connection mutex is not needed.
Result<sqlite3*> open_with(const std::string& path, int flags) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // A failed open usually still yields a handle, which holds the message and has to be closed.
    // It is null only when SQLite could not allocate it, and then the text comes from the code
    // alone. The text is copied before the close frees it.
    if (rc != SQLITE_OK) {
        std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        return fail(ErrorKind::Io, std::move(text));
    }
    return db;
}

}  // namespace

Result<Connection> Connection::open(const std::string& path) {
    auto db = TRY(open_with(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
    return Connection(db);
}

Result<Connection> Connection::open_read_only(const std::string& path) {
    auto db = TRY(open_with(path, SQLITE_OPEN_READONLY));
    return Connection(db);
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        // Statements of the connection being replaced must be gone by now: sqlite3_close refuses
        // while any is unfinalized, and the next line drops the only pointer held here.
        sqlite3_close(db_);
        db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
}

Connection::~Connection() {
    // Statements are owned by callers and always end before their connection.
    sqlite3_close(db_);
}

Status Connection::set_busy_timeout(int milliseconds) {
    if (sqlite3_busy_timeout(db_, milliseconds) != SQLITE_OK)
        return fail(ErrorKind::Io, error_text());
    return {};
}

Status Connection::execute_batch(const char* sql) {
    char* message = nullptr;
    // Execution stops at the first failing statement. Earlier ones keep their effect, and a
    // transaction opened by the batch stays open until the caller rolls it back.
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        std::string text = message ? message : error_text();
        sqlite3_free(message);
        return fail(ErrorKind::Io, std::move(text));
    }
    return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return fail(ErrorKind::Io, error_text());
    }
    return Statement(db_, stmt);
}

int64_t Connection::last_insert_rowid() const {
    return sqlite3_last_insert_rowid(db_);
}

int Connection::changes() const {
    return sqlite3_changes(db_);
}

std::string Connection::error_text() const {
    return sqlite3_errmsg(db_);
}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
    if (this != &other) {
        sqlite3_finalize(stmt_);
        db_ = other.db_;
        stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Status Statement::bind_text(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go away before step
    // runs.
    if (sqlite3_bind_text(stmt_, index, text.data(), int(text.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        return fail(ErrorKind::Io, sqlite3_errmsg(db_));
    return {};
}

Status Statement::bind_int64(int index, int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK)
        return fail(ErrorKind::Io, sqlite3_errmsg(db_));
    return {};
}

Result<bool> Statement::step() {
    switch (sqlite3_step(stmt_)) {
        case SQLITE_ROW:
            return true;
        case SQLITE_DONE:
            return false;
        default:
            return fail(ErrorKind::Io, sqlite3_errmsg(db_));
    }
}

Result<int64_t> Statement::column_int64(int index) const {
    // The type is checked first because SQLite would otherwise convert silently: the text "12abc"
    // would read as 12 and NULL as 0.
    if (sqlite3_column_type(stmt_, index) != SQLITE_INTEGER)
        return fail(ErrorKind::Corrupt, "column " + std::to_string(index) + " is not an integer");
    return int64_t(sqlite3_column_int64(stmt_, index));
}

Result<std::string_view> Statement::column_text(int index) const {
    if (sqlite3_column_type(stmt_, index) != SQLITE_TEXT)
        return fail(ErrorKind::Corrupt, "column " + std::to_string(index) + " is not text");
    // The text is fetched before its size, so the byte count describes this same UTF-8 form.
    // Finalizing the statement also ends the view.
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    return std::string_view(text, size_t(sqlite3_column_bytes(stmt_, index)));
}

}  // namespace tandlet::history
