// Small RAII helpers over the gazetteer's read-only SQLite statements. Not thread-safe: the
// gazetteer serializes every use.
#pragma once

#include <sqlite3.h>

#include <string>
#include <utility>

namespace kit::maps::detail {

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s_, nullptr) != SQLITE_OK)
            s_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(s_); }
    Statement(Statement&& other) noexcept : s_(std::exchange(other.s_, nullptr)) {}
    Statement& operator=(Statement&& other) noexcept {
        std::swap(s_, other.s_);
        return *this;
    }
    explicit operator bool() const { return s_ != nullptr; }
    sqlite3_stmt* get() const { return s_; }

private:
    sqlite3_stmt* s_ = nullptr;
};

// Resets the statement on every exit path so the next caller starts clean.
class Use {
public:
    explicit Use(const Statement& statement) : s_(statement.get()) {}
    ~Use() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;
    sqlite3_stmt* operator*() const { return s_; }

private:
    sqlite3_stmt* s_;
};

inline std::string columnText(sqlite3_stmt* s, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return text ? std::string(text, std::size_t(sqlite3_column_bytes(s, column))) : std::string();
}

}  // namespace kit::maps::detail
