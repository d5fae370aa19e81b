// Levels of the diagnostic logger, with the symbol and word printed in front of each line.
// Plain values; safe on any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class LogLevel : int {
    debug = 0,
    info = 1,
    warning = 2,
    error = 3,
    fatal = 4,
    off = 99,
};

// 0...4 and 99 map to their levels; any other raw value gives none.
std::optional<LogLevel> logLevelFromRawValue(int rawValue);

constexpr int rawValue(LogLevel level) {
    return static_cast<int>(level);
}

// The level's emoji symbol; empty for `off`.
std::string_view logLevelSymbol(LogLevel level);

// "Debug", "Info", ...; empty for `off`.
std::string_view logLevelWord(LogLevel level);

// Symbol, a space, the word and ": ", e.g. "✅ Info: ".
std::string logLevelPrefix(LogLevel level);
