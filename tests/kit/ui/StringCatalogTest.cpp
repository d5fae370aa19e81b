// Lookup rules of the string catalog over tables written by the tests.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

#include "kit/ui/detail/StringCatalog.h"

namespace {

using kit::ui::detail::StringCatalog;

// English holds every key, German only BOTH and ITEMS, and every warning is collected for the
// tests to count.
class StringCatalogTest : public ::testing::Test {
protected:
    // ITEMS carries "one" and "other" forms, ONLY_OTHER only "other", TWICE uses its placeholder
    // twice and PLAIN none.
    StringCatalogTest() {
        catalog.addTable("en", R"({
            "BOTH": "English both",
            "ONLY_EN": "English only",
            "ITEMS": {"one": "%1 item", "other": "%1 items"},
            "ONLY_OTHER": {"other": "%1 things"},
            "TWICE": "%1 and %1 again",
            "PLAIN": "no placeholder"
        })");
        catalog.addTable(
            "de", R"({"BOTH": "Deutsch beide", "ITEMS": {"one": "%1 Ding", "other": "%1 Dinge"}})");
        catalog.setWarningHandler(
            [this](const std::string& message) { warnings.push_back(message); });
    }

    StringCatalog catalog;
    std::vector<std::string> warnings;
};

// Lookup tries the current language, then English, then returns the key itself. Only the last step
// warns, and only once per key, as the repeated NOWHERE lookup shows.
TEST_F(StringCatalogTest, GermanFallsBackToEnglishThenToTheKey) {
    catalog.setLanguage("de");
    EXPECT_EQ(catalog.localized("BOTH"), "Deutsch beide");
    EXPECT_EQ(catalog.localized("ONLY_EN"), "English only");
    // ONLY_OTHER exists only in the English table and only in its "other" form, so count 2
    // resolves through the fallback.
    EXPECT_EQ(catalog.localizedFormat("ONLY_OTHER", 2), "2 things");
    EXPECT_TRUE(warnings.empty());

    EXPECT_EQ(catalog.localized("NOWHERE"), "NOWHERE");
    EXPECT_EQ(catalog.localized("NOWHERE"), "NOWHERE");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("NOWHERE"), std::string::npos);
}

TEST_F(StringCatalogTest, PluralFormFollowsTheCountOfTheLanguageInUse) {
    struct Case {
        std::string language;
        std::string key;
        std::int64_t count;
        std::string expected;
    };
    // In English only 1 picks "one"; 0, −1 and 21 all take "other". The largest int64 checks that
    // every placeholder gets the full value.
    const std::vector<Case> cases = {
        {"en", "ITEMS", 1, "1 item"},
        {"en", "ITEMS", 0, "0 items"},
        {"en", "ITEMS", -1, "-1 items"},
        {"en", "ITEMS", 21, "21 items"},
        {"de", "ITEMS", 1, "1 Ding"},
        {"de", "ITEMS", 2, "2 Dinge"},
        {"en", "ONLY_OTHER", 1, "1 things"},  // a missing form falls back to "other"
        {"en", "PLAIN", 5, "no placeholder"},
        {"en", "TWICE", 9223372036854775807, "9223372036854775807 and 9223372036854775807 again"},
    };
    for (const auto& c : cases) {
        catalog.setLanguage(c.language);
        EXPECT_EQ(catalog.localizedFormat(c.key, c.count), c.expected) << c.key << " " << c.count;
    }
    // A plain lookup of a plural entry yields its raw "other" form, placeholder and all.
    catalog.setLanguage("en");
    EXPECT_EQ(catalog.localized("ITEMS"), "%1 items");
}

TEST_F(StringCatalogTest, TextArgumentIsInsertedVerbatim) {
    // The argument is inserted without being rescanned, so a literal "%1" stays put and an empty
    // argument leaves only the surrounding text.
    EXPECT_EQ(catalog.localizedFormat("TWICE", "x"), "x and x again");
    EXPECT_EQ(catalog.localizedFormat("TWICE", "%1"), "%1 and %1 again");
    EXPECT_EQ(catalog.localizedFormat("TWICE", ""), " and  again");
}

TEST_F(StringCatalogTest, LanguageCodesAreNormalizedAndUnknownOnesSelectTheFallback) {
    // Codes are lowercased and cut at '_', '-', '.' or '@'. Unknown, empty or "C" codes select the
    // English fallback.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"de", "de"}, {"de_DE.UTF-8", "de"}, {"DE-at", "de"}, {"de@euro", "de"}, {"fr", "en"},
        {"", "en"},   {"C", "en"},           {"en_GB", "en"},
    };
    for (const auto& [code, expected] : cases) {
        catalog.setLanguage(code);
        EXPECT_EQ(catalog.currentLanguage(), expected) << code;
    }
}

TEST_F(StringCatalogTest, MalformedTablesAreRejectedAndLeaveTheCatalogAlone) {
    // Rejected inputs include a non-object table, non-string values, a plural object without
    // "other", an unknown plural category and a non-string form.
    const std::vector<std::string> malformed = {
        "not json",
        "[\"BOTH\"]",
        R"({"BOTH": 1})",
        R"({"BOTH": null})",
        R"({"BOTH": {"one": "x"}})",
        R"({"BOTH": {"several": "x", "other": "y"}})",
        R"({"BOTH": {"one": 1, "other": "y"}})",
    };
    for (const auto& json : malformed) {
        // Each rejected table throws invalid_argument and leaves the earlier German table in
        // place, as the lookup below checks.
        EXPECT_THROW(catalog.addTable("de", json), std::invalid_argument) << json;
    }
    catalog.setLanguage("de");
    EXPECT_EQ(catalog.localized("BOTH"), "Deutsch beide");
}

// Four threads switch languages and look up MISSING 500 times each, yet exactly one warning may be
// recorded in total.
TEST_F(StringCatalogTest, MissingKeyWarnsOnceUnderConcurrentLookups) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([this, i] {
            for (int n = 0; n < 500; ++n) {
                catalog.setLanguage(i % 2 ? "de" : "en");
                EXPECT_EQ(catalog.localized("MISSING"), "MISSING");
                EXPECT_FALSE(catalog.localized("BOTH").empty());
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(warnings.size(), 1u);
}

TEST(LanguagesFromEnvironment, FollowsTheLocaleVariablesInOrder) {
    struct Case {
        std::map<std::string, std::string> environment;
        std::vector<std::string> expected;
    };
    // A colon-separated LANGUAGE comes first and skips empty entries. An empty LANGUAGE is
    // ignored, and LC_ALL wins over LC_MESSAGES. "C" comes out as "c", not as "en".
    const std::vector<Case> cases = {
        {{}, {}},
        {{{"LANG", "de_DE.UTF-8"}}, {"de"}},
        {{{"LANGUAGE", "fr:de_AT:"}, {"LANG", "en_US.UTF-8"}}, {"fr", "de", "en"}},
        {{{"LANGUAGE", ""}, {"LC_MESSAGES", "de_CH"}, {"LANG", "en_GB"}}, {"de"}},
        {{{"LC_ALL", "C"}, {"LC_MESSAGES", "de_DE"}}, {"c"}},
    };
    for (const auto& c : cases) {
        // Reads names from the case's map and returns nullptr for absent ones, as the C getenv
        // does.
        const auto getenv = [&](const char* name) -> const char* {
            const auto found = c.environment.find(name);
            return found == c.environment.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(kit::ui::detail::languagesFromEnvironment(getenv), c.expected);
    }
}

}  // namespace
