/*
 * Checks how an opening link becomes a list of shared-photo descriptors. URLComponents splits and
 * percent-decodes the text, and OpeningLinkHandler::parse reads the first assetIds item as
 * comma-separated name*milliseconds pieces. Any bad piece, a missing item or a count above the
 * bound rejects the whole link with a log line.
 */
#include <gtest/gtest.h>

#include "lumora/Library/OpeningLinkHandler.h"
#include "support/LogCapture.h"

namespace {

using std::chrono::milliseconds;

// Text that the URL parser refuses yields nullopt, just like a link that the handler rejects.
std::optional<std::vector<SharedImageInfo>> parse(const std::string& url) {
    auto components = URLComponents::parse(url);
    if (!components) return std::nullopt;
    return OpeningLinkHandler::parse(*components);
}

SharedImageInfo info(const char* name, long long millis) {
    return SharedImageInfo{name, std::chrono::system_clock::time_point(milliseconds(millis))};
}

TEST(OpeningLinkHandlerTest, ValidLinksYieldDescriptorsInOrder) {
    struct Case {
        const char* url;
        std::vector<SharedImageInfo> expected;
    };
    // Empty comma pieces are skipped, only the first assetIds item counts, and other items and the
    // scheme's shape are ignored. An empty value gives an empty list rather than a failure.
    const Case cases[] = {
        {"lumora://open?assetIds=a*1000,b*2000", {info("a", 1000), info("b", 2000)}},
        {"lumora://open?assetIds=a*1000,,b*2000,", {info("a", 1000), info("b", 2000)}},
        {"lumora://open?assetIds=,a*1000", {info("a", 1000)}},
        {"lumora:whatever?x=1&assetIds=IMG_0001*86400000&assetIds=z*1",
         {info("IMG_0001", 86'400'000)}},
        {"lumora://open?assetIds=IMG%200001*5", {info("IMG 0001", 5)}},
        {"lumora://open?assetIds=", {}},
        {"lumora://open?assetIds=,,", {}},
    };
    for (const auto& c : cases) {
        const auto parsed = parse(c.url);
        ASSERT_TRUE(parsed.has_value()) << c.url;
        EXPECT_EQ(*parsed, c.expected) << c.url;
    }
}

TEST(OpeningLinkHandlerTest, InvalidLinksAreRejectedWholeAndLogged) {
    const char* cases[] = {
        "lumora://open",                      // no query
        "lumora://open?other=a*1",            // no assetIds item
        "lumora://open?assetids=a*1000",      // name differs in case
        "lumora://open?assetIds",             // item without value
        "lumora://open?assetIds=a*1000,b",    // second piece lacks "*" and date
        "lumora://open?assetIds=a*1000,b*x",  // date is not a number
        "lumora://open?assetIds=a*1*2",       // three pieces
    };
    for (const char* url : cases) {
        LogCapture capture;
        EXPECT_FALSE(parse(url).has_value()) << url;
        // Each rejection logs its line exactly once.
        EXPECT_EQ(capture.count("Invalid URL or album path missing"), 1u) << url;
    }
}

// A link may name up to the bound; one more is refused whole with a line that says why.
TEST(OpeningLinkHandlerTest, NumberOfDescriptorsIsBounded) {
    // Every piece ends with a comma, which the parser skips as an empty piece.
    const auto link = [](std::size_t count) {
        std::string url = "lumora://share?assetIds=";
        for (std::size_t i = 0; i < count; ++i) url += "p" + std::to_string(i) + "*1000,";
        return url;
    };
    const std::size_t bound = OpeningLinkHandler::maxSharedImages;
    ASSERT_EQ(bound, 10'000u);
    {
        LogCapture capture;
        const auto parsed = parse(link(bound));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->size(), bound);
        EXPECT_EQ(parsed->back(), info("p9999", 1000));
        // Exactly at the bound, nothing is logged.
        EXPECT_EQ(capture.lines().size(), 0u);
    }
    LogCapture capture;
    EXPECT_FALSE(parse(link(bound + 1)));
    EXPECT_EQ(
        capture.count("The link names 10001 photos; at most 10000 can be handed over at once"), 1u);
}

TEST(URLComponentsTest, SplitsAndDecodes) {
    const auto components = URLComponents::parse("lumora://host/some%20path?a=1&b&c=x%2Cy+z#frag");
    ASSERT_TRUE(components);
    EXPECT_EQ(components->scheme, "lumora");
    EXPECT_EQ(components->authority, "host");
    EXPECT_EQ(components->path, "/some path");
    // An item without "=" has no value. Decoding %2C gives a comma inside the value, while "+"
    // stays a plus.
    const std::vector<URLQueryItem> expected = {{"a", "1"}, {"b", std::nullopt}, {"c", "x,y+z"}};
    EXPECT_EQ(components->queryItems, expected);

    // A malformed or short percent escape, or a raw space, makes the whole URL unparsable.
    EXPECT_FALSE(URLComponents::parse("lumora://open?assetIds=%zz"));
    EXPECT_FALSE(URLComponents::parse("lumora://open?assetIds=a b"));
    EXPECT_FALSE(URLComponents::parse("lumora://open?assetIds=%4"));
    // The scheme keeps its case and must begin with a letter.
    EXPECT_EQ(urlScheme("Lumora://x"), "Lumora");
    EXPECT_EQ(urlScheme("no-scheme-here"), std::nullopt);
    EXPECT_EQ(urlScheme("1abc://x"), std::nullopt);
}

}  // namespace
