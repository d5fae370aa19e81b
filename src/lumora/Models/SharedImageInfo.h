// A photo handed over from outside the app (file manager, `lumora share`), known only by its
// file name and its date, and the text form it travels in: "<name>*<milliseconds since 1970>".
// Plain value; safe to copy between threads.
#pragma once

#include <chrono>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "lumora/Models/PlatformError.h"

struct SharedImageInfo {
    std::string filename;  // without extension
    std::chrono::system_clock::time_point date;

    friend bool operator==(const SharedImageInfo&, const SharedImageInfo&) = default;

    // Splits at every "*" and drops empty pieces; exactly two must remain, the second a decimal
    // integer with an optional sign, read as milliseconds since 1970-01-01 00:00 UTC. Numbers
    // beyond the range of system_clock fail. Never throws.
    static std::optional<SharedImageInfo> parse(std::string_view text);

    // As parse, but an invalid text throws invalidTextError().
    static SharedImageInfo parseOrThrow(std::string_view text);

    // The coding error an invalid text fails with.
    static PlatformError invalidTextError();

    // The date is truncated to whole milliseconds (towards the past). A file name that is
    // empty or holds "*" does not come back from parse.
    std::string textForm() const;
};

// For logs: SharedImageInfo(filename: IMG_0001, date: 1970-01-02T00:00:00.000Z), with control
// characters of the name written as \xNN and a backslash as \\.
std::ostream& operator<<(std::ostream& stream, const SharedImageInfo& info);
