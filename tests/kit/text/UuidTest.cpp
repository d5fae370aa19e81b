/*
 * Generates 1000 random UUIDs and requires each to be upper-case canonical text with version digit
 * 4 and a variant digit of 8, 9, A or B, and all 1000 to differ.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "kit/text/Uuid.h"

namespace kit::text {
namespace {

TEST(UuidTest, RandomUuidsAreCanonicalVersion4AndDistinct) {
    const std::regex canonical(
        "[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const auto uuid = randomUuid();
        ASSERT_TRUE(std::regex_match(uuid, canonical)) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

}  // namespace
}  // namespace kit::text
