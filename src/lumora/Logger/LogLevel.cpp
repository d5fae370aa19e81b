/*
 * Maps the level enumeration to and from raw integers and to the symbol and word that make up each
 * log line's prefix.
 */
#include "lumora/Logger/LogLevel.h"

std::optional<LogLevel> logLevelFromRawValue(int rawValue) {
    switch (rawValue) {
        case 0:
            return LogLevel::debug;
        case 1:
            return LogLevel::info;
        case 2:
            return LogLevel::warning;
        case 3:
            return LogLevel::error;
        case 4:
            return LogLevel::fatal;
        case 99:
            return LogLevel::off;
        default:
            // Values 5 to 98, negatives and anything above 99 give none.
            return std::nullopt;
    }
}

std::string_view logLevelSymbol(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return "\U0001F6E0";
        case LogLevel::info:
            return "\u2705";
        case LogLevel::warning:
            return "\u26A0\uFE0F";
        case LogLevel::error:
            return "\u26D4\uFE0F";
        case LogLevel::fatal:
            return "\u274C";
        case LogLevel::off:
            return "";
    }
    // Reached only for a value cast outside the enumerators.
    return "";
}

std::string_view logLevelWord(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return "Debug";
        case LogLevel::info:
            return "Info";
        case LogLevel::warning:
            return "Warning";
        case LogLevel::error:
            return "Error";
        case LogLevel::fatal:
            return "Fatal";
        case LogLevel::off:
            return "";
    }
    return "";
}

// For off both parts are empty, so the prefix is " : ".
std::string logLevelPrefix(LogLevel level) {
    std::string prefix;
    prefix += logLevelSymbol(level);
    prefix += ' ';
    prefix += logLevelWord(level);
    prefix += ": ";
    return prefix;
}
