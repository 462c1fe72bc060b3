#pragma once
// A small RAII layer over the SQLite C API: a connection used by one thread and its prepared
// statements. Failures come back as SQLite's own error text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tandlet::history {

class Statement;

class Connection {
  public:
    // Opens (creating when missing) a database file for reading and writing.
    static Result<Connection> open(const std::string& path);
    // Opens an existing database file for reading only; never creates or changes it.
    static Result<Connection> open_read_only(const std::string& path);

    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    Status set_busy_timeout(int milliseconds);
    Status execute_batch(const char* sql);
    Result<Statement> prepare(std::string_view sql);
    int64_t last_insert_rowid() const;
    int changes() const;  // rows changed by the last statement
    std::string error_text() const;

  private:
    explicit Connection(sqlite3* db) : db_(db) {}
    sqlite3* db_ = nullptr;
};

class Statement {
  public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    // Parameters are numbered from 1, as in "?1".
    Status bind_text(int index, std::string_view text);
    Status bind_int64(int index, int64_t value);

    // Advances to the next row: true for a row, false when the statement is done.
    Result<bool> step();

    // Column readers fail when the stored value has another type.
    Result<int64_t> column_int64(int index) const;
    Result<std::string_view> column_text(int index) const;  // valid until the next step

  private:
    friend class Connection;
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace tandlet::history
