/*
 * Exercises the logger through a capture that records each printed entry: the prefix for each
 * level, the mapping from raw values to levels, filtering by the minimum level and the layout of a
 * printed line. The minimum level is shared state of SLogger. For that reason the fixture restores
 * info after every test, so a test that changes it cannot affect later ones.
 */
#include <gtest/gtest.h>

#include "lumora/Logger/SLogger.h"
#include "support/LogCapture.h"

namespace {

class LoggerTest : public ::testing::Test {
protected:
    void TearDown() override { SLogger::setMinimumLevel(LogLevel::info); }
    LogCapture capture;
};

TEST(LogLevelTest, SymbolsWordsAndRawValues) {
    struct Case {
        LogLevel level;
        int raw;
        const char* prefix;
    };
    const Case cases[] = {
        {LogLevel::debug, 0, "\U0001F6E0 Debug: "},
        {LogLevel::info, 1, "\u2705 Info: "},
        {LogLevel::warning, 2, "\u26A0\uFE0F Warning: "},
        {LogLevel::error, 3, "\u26D4\uFE0F Error: "},
        {LogLevel::fatal, 4, "\u274C Fatal: "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(logLevelPrefix(c.level), c.prefix);
        EXPECT_EQ(logLevelFromRawValue(c.raw), c.level);
    }
    // 99 is the one raw value outside 0 to 4 that maps to off; its neighbours 98 and 100, as well
    // as 5 and negatives, give no level at all.
    EXPECT_EQ(logLevelFromRawValue(99), LogLevel::off);
    for (int raw : {-1, 5, 98, 100}) EXPECT_EQ(logLevelFromRawValue(raw), std::nullopt) << raw;
}

TEST_F(LoggerTest, PrintsPrefixMessageFileAndLineOfTheCallSite) {
    // Taken one line before the call so the expected location is the logging call's own line.
    const unsigned line = __LINE__ + 1;
    SLogger::error([] { return "disk full"; });

    ASSERT_EQ(capture.lines().size(), 1u);
    // The path inside the source tree, whichever folder the tree was built in.
    EXPECT_EQ(capture.lines()[0], "\u26D4\uFE0F Error: disk full\ntests/lumora/LoggerTest.cpp, " +
                                      std::to_string(line) + "\n\n");
}

TEST_F(LoggerTest, DefaultMinimumIsInfo) {
    EXPECT_EQ(SLogger::minimumLevel(), LogLevel::info);
    // Below the info minimum, so it must not reach the capture; only the warning does.
    SLogger::debug([] { return "hidden"; });
    SLogger::warning([] { return "careful"; });

    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_TRUE(capture.lines()[0].starts_with("\u26A0\uFE0F Warning: careful\n"));
}

TEST_F(LoggerTest, OffSilencesEveryLevel) {
    SLogger::setMinimumLevel(LogLevel::off);
    // Plain strings are accepted as well as closures, and off filters both.
    SLogger::debug("a");
    SLogger::info("b");
    SLogger::warning("c");
    SLogger::error("d");
    SLogger::fatal("e");
    EXPECT_TRUE(capture.lines().empty());
}

TEST_F(LoggerTest, DescribesAnyPrintableValue) {
    // The closure returns an int, which is printed in its textual form.
    SLogger::info([] { return 42; });
    ASSERT_EQ(capture.lines().size(), 1u);
    EXPECT_TRUE(capture.lines()[0].starts_with("\u2705 Info: 42\n"));
}

}  // namespace
