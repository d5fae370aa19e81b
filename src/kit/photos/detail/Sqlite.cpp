/*
 * Wraps one sqlite3 connection, its prepared statements and its write transactions, so destructors
 * release each handle and every error becomes std::runtime_error. A Statement borrows the
 * Database's raw handle and must not outlive it. Binds follow reset(), step() fetches a row for
 * the column getters to read, and a Transaction brackets such steps with BEGIN IMMEDIATE and then
 * COMMIT or ROLLBACK.
 */
#include "kit/photos/detail/Sqlite.h"

#include <sqlite3.h>

#include <stdexcept>

namespace kit::photos::detail {
namespace {

[[noreturn]] void fail(sqlite3* db, const std::string& what) {
    throw std::runtime_error(what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

Database::Database(const std::filesystem::path& file) {
    std::filesystem::create_directories(file.parent_path());
    // NOMUTEX turns off SQLite's own connection lock, so callers must serialize all use of one
    // Database.
    if (sqlite3_open_v2(file.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // A failed open can still allocate a handle, which holds the error message and must be
        // closed. A null handle means allocation itself failed.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("cannot open " + file.string() + ": " + message);
    }
    // A lock held by another connection is retried for up to 5000 ms before the call reports busy.
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
}

Database::~Database() {
    sqlite3_close(db_);
}

void Database::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error(std::string("sqlite: ") + message);
    }
}

Statement::Statement(const Database& db, const char* sql) : db_(db.handle()) {
    // PERSISTENT tells SQLite the statement will be reused many times through reset().
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr) != SQLITE_OK) {
        fail(db_, std::string("prepare ") + sql);
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(stmt_, index, value);
    return *this;
}

Statement& Statement::bind(int index, double value) {
    sqlite3_bind_double(stmt_, index, value);
    return *this;
}

Statement& Statement::bind(int index, std::string_view value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need only live through this call.
    // The explicit length means the text need not end in NUL.
    sqlite3_bind_text(stmt_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
}

Statement& Statement::bindNull(int index) {
    sqlite3_bind_null(stmt_, index);
    return *this;
}

Statement& Statement::bind(int index, const std::optional<double>& value) {
    return value ? bind(index, *value) : bindNull(index);
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Any code other than ROW or DONE throws with the connection's message.
    fail(db_, "step");
}

void Statement::run() {
    while (step()) {
    }
}

std::int64_t Statement::int64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

double Statement::real(int column) const {
    return sqlite3_column_double(stmt_, column);
}

std::string Statement::text(int column) const {
    // The text pointer is fetched before the byte count, the order SQLite needs for the count to
    // match that text. A NULL column gives an empty string, which isNull() tells apart from real
    // empty text.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)))
             : std::string();
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Transaction::Transaction(Database& db) : db_(db) {
    // IMMEDIATE takes the write lock at once, so contention shows up here under the busy timeout
    // rather than partway through the transaction.
    db_.exec("BEGIN IMMEDIATE");
}

Transaction::~Transaction() {
    if (open_) {
        try {
            // Errors are swallowed because a destructor must not throw.
            db_.exec("ROLLBACK");
        } catch (...) {
        }
    }
}

void Transaction::commit() {
    // open_ is cleared only after COMMIT succeeds, so a failed commit still rolls back in the
    // destructor.
    db_.exec("COMMIT");
    open_ = false;
}

}  // namespace kit::photos::detail
