// The process-wide diagnostic logger. Callers pass the message as a closure; the source file and
// line are filled in at the call site. Safe to call from any thread: each message is written to
// standard output in one piece.
#pragma once

#include <concepts>
#include <functional>
#include <source_location>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "lumora/Logger/LogLevel.h"

namespace slogger_detail {

template <class T>
std::string describe(const T& value) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(value));
    } else {
        std::ostringstream out;
        out << value;
        return out.str();
    }
}

// Messages are closures so that building them stays at the call site's discretion; a plain value
// is accepted as well.
template <class F>
std::string evaluate(F&& message) {
    if constexpr (std::is_invocable_v<F&>) {
        return describe(std::invoke(message));
    } else {
        return describe(message);
    }
}

}  // namespace slogger_detail

class SLogger {
public:
    using Location = std::source_location;

    template <class F>
    static void debug(F&& message, const Location& at = Location::current()) {
        log(LogLevel::debug, slogger_detail::evaluate(message), at.file_name(), at.line());
    }
    template <class F>
    static void info(F&& message, const Location& at = Location::current()) {
        log(LogLevel::info, slogger_detail::evaluate(message), at.file_name(), at.line());
    }
    template <class F>
    static void warning(F&& message, const Location& at = Location::current()) {
        log(LogLevel::warning, slogger_detail::evaluate(message), at.file_name(), at.line());
    }
    template <class F>
    static void error(F&& message, const Location& at = Location::current()) {
        log(LogLevel::error, slogger_detail::evaluate(message), at.file_name(), at.line());
    }
    template <class F>
    static void fatal(F&& message, const Location& at = Location::current()) {
        log(LogLevel::fatal, slogger_detail::evaluate(message), at.file_name(), at.line());
    }

    static LogLevel minimumLevel();
    static void setMinimumLevel(LogLevel level);

    // Where finished lines go; standard output unless replaced (tests capture lines here).
    using Sink = std::function<void(std::string_view line)>;
    static void setSink(Sink sink);

    // Writes an already evaluated message; the typed functions above end here.
    static void log(LogLevel level, const std::string& message, std::string_view file,
                    unsigned line);
};
