/*
 * Checks the "name*milliseconds" text that names a shared photo. parse accepts a name and a signed
 * decimal count of milliseconds since the epoch within the system clock's range. parseOrThrow
 * raises a fixed PlatformError where parse gives nullopt. textForm writes the same shape back, and
 * streaming prints the name with control bytes escaped beside a UTC timestamp.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "lumora/Models/SharedImageInfo.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;
using std::nullopt;

// Builds a time point at the given offset from the clock's epoch; negative offsets lie before it.
Clock::time_point sinceEpoch(Clock::duration offset) {
    return Clock::time_point(offset);
}

TEST(SharedImageInfo, ParsesNameStarMilliseconds) {
    struct Case {
        std::string text;
        SharedImageInfo expected;
    };
    // Runs of "*" act as one separator and leading or trailing ones are ignored, as the third case
    // shows. The count may carry one sign and leading zeros.
    const std::vector<Case> cases = {
        {"IMG_0001*86400000", {"IMG_0001", sinceEpoch(24h)}},
        {"a*1000", {"a", sinceEpoch(1s)}},
        {"**a**86400000*", {"a", sinceEpoch(24h)}},
        {"a*+5", {"a", sinceEpoch(5ms)}},
        {"a*-5", {"a", sinceEpoch(-5ms)}},
        {"a*0", {"a", sinceEpoch(0ms)}},
        {"a*007", {"a", sinceEpoch(7ms)}},
        {"My holiday (2).final*1700000000123",
         {"My holiday (2).final", sinceEpoch(1700000000123ms)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SharedImageInfo::parse(c.text), c.expected) << c.text;
    }
}

TEST(SharedImageInfo, RejectsEveryOtherShape) {
    // Anything but exactly two non-empty pieces fails. So does a count with spaces, a fraction, an
    // exponent, a hex prefix, more than one sign or no digits.
    const std::vector<std::string> invalid = {
        "",
        "*",
        "***",
        "IMG_0001",
        "IMG_0001*",
        "*86400000",
        "a*1*2",
        "a*b*1000",
        "a*b",
        "a*1.5",
        "a*1e3",
        "a*0x10",
        "a* 5",
        "a*5 ",
        "a*+-5",
        "a*-+5",
        "a*--5",
        "a*++5",
        "a*+",
        "a*-",
        "a*9223372036854775808",   // beyond 64 bits
        "a*-9223372036854775809",  // beyond 64 bits
        "a*9223372036854775807",   // fits 64 bits, not the clock
    };
    for (const auto& text : invalid) {
        EXPECT_EQ(SharedImageInfo::parse(text), nullopt) << text;
        EXPECT_THROW(SharedImageInfo::parseOrThrow(text), PlatformError) << text;
    }
}

TEST(SharedImageInfo, AcceptsExactlyTheRangeOfTheClock) {
    using std::chrono::milliseconds;
    // The bounds are the clock's own duration limits cast to milliseconds. These lie inside 64
    // bits, so a count can fit an int64 and still be refused.
    const auto max = std::chrono::duration_cast<milliseconds>(Clock::duration::max()).count();
    const auto min = std::chrono::duration_cast<milliseconds>(Clock::duration::min()).count();

    EXPECT_EQ(SharedImageInfo::parse("a*" + std::to_string(max)),
              (SharedImageInfo{"a", sinceEpoch(milliseconds(max))}));
    EXPECT_EQ(SharedImageInfo::parse("a*" + std::to_string(min)),
              (SharedImageInfo{"a", sinceEpoch(milliseconds(min))}));
    EXPECT_EQ(SharedImageInfo::parse("a*" + std::to_string(max + 1)), nullopt);
    EXPECT_EQ(SharedImageInfo::parse("a*" + std::to_string(min - 1)), nullopt);
}

TEST(SharedImageInfo, InvalidTextFailsWithTheCodingError) {
    // Domain, code and message are all pinned, since PlatformError equality compares each of them.
    const PlatformError expected("NSCocoaErrorDomain", 4866,
                                 "The data couldn\u2019t be read because it isn\u2019t in the "
                                 "correct format.");
    EXPECT_EQ(SharedImageInfo::invalidTextError(), expected);
    try {
        SharedImageInfo::parseOrThrow("IMG_0001");
        FAIL() << "no error";
    } catch (const PlatformError& error) {
        EXPECT_EQ(error, expected);
    }
    EXPECT_EQ(SharedImageInfo::parseOrThrow("a*1000"), (SharedImageInfo{"a", sinceEpoch(1s)}));
}

TEST(SharedImageInfo, TextFormRoundTripsAndTruncatesToMilliseconds) {
    const std::vector<SharedImageInfo> infos = {
        {"IMG_0001", sinceEpoch(24h)},
        {"DSC 42", sinceEpoch(-86400001ms)},
        {"x", sinceEpoch(1700000000123ms)},
    };
    for (const auto& info : infos) {
        // Each text parses back to the same info, including a negative count.
        EXPECT_EQ(SharedImageInfo::parse(info.textForm()), info) << info.textForm();
    }
    EXPECT_EQ((SharedImageInfo{"IMG_0001", sinceEpoch(24h)}).textForm(), "IMG_0001*86400000");
    // Sub-millisecond parts are floored, not cut toward zero: 1500 us gives 1 and -1500 us gives
    // -2.
    EXPECT_EQ((SharedImageInfo{"a", sinceEpoch(1500us)}).textForm(), "a*1");
    EXPECT_EQ((SharedImageInfo{"a", sinceEpoch(-1500us)}).textForm(), "a*-2");
}

TEST(SharedImageInfo, PrintsNameAndUtcDateForLogs) {
    const std::vector<std::pair<SharedImageInfo, std::string>> cases = {
        {{"IMG_0001", sinceEpoch(24h)},
         "SharedImageInfo(filename: IMG_0001, date: 1970-01-02T00:00:00.000Z)"},
        {{"a", sinceEpoch(-1ms)}, "SharedImageInfo(filename: a, date: 1969-12-31T23:59:59.999Z)"},
        {{"b", sinceEpoch(1700000000123ms)},
         "SharedImageInfo(filename: b, date: 2023-11-14T22:13:20.123Z)"},
        // A name decoded from a link cannot start a new log line or command the terminal.
        {{"a\nERROR forged\r\x1b[2J\x7f", sinceEpoch(0ms)},
         "SharedImageInfo(filename: a\\x0aERROR forged\\x0d\\x1b[2J\\x7f, date: "
         "1970-01-01T00:00:00.000Z)"},
        {{"\xc2\x9b"
          "31m\\x0a \xc3\xa9t\xc3\xa9 \xc2\xa0",
          sinceEpoch(0ms)},
         "SharedImageInfo(filename: \\xc2\\x9b31m\\\\x0a \xc3\xa9t\xc3\xa9 \xc2\xa0, date: "
         "1970-01-01T00:00:00.000Z)"},
    };
    // The date is UTC with milliseconds, so -1 ms prints as the last millisecond before the epoch.
    // In the last case a literal backslash in the name is doubled so it cannot pass for an escape,
    // while only some non-ASCII bytes are escaped.
    for (const auto& [info, expected] : cases) {
        std::ostringstream stream;
        stream << info;
        EXPECT_EQ(stream.str(), expected);
    }
}

}  // namespace
