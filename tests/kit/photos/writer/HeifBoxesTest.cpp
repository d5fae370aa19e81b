// Item locations written back are read the same, in every version and with offsets past 4 GiB;
// values a version cannot hold are refused rather than cut short.
#include <gtest/gtest.h>

#include "kit/photos/writer/detail/HeifBoxes.h"

namespace {

using namespace kit::photos::detail::heif;

TEST(HeifBoxesTest, ItemLocationsSurviveBeingWrittenBack) {
    struct Row {
        const char* name;
        ItemLocations locations;
    };
    const Row rows[] = {
        {"version 0, small offsets",
         {0, 0, {{1, 0, 0, 0, {{0, 494, 785}}}, {2, 0, 0, 1279, {{0, 0, 216}}}}}},
        {"version 1, idat and several extents",
         {1, 0, {{1, 1, 0, 0, {{0, 0, 8}}}, {7, 0, 0, 0, {{0, 100, 10}, {0, 300, 20}}}}}},
        {"version 1, extents by index", {1, 4, {{3, 2, 0, 0, {{2, 0, 16}, {5, 16, 16}}}}}},
        {"version 2, 32-bit ids and offsets past 4 GiB",
         {2, 0, {{70000, 0, 0, 0, {{0, 5'000'000'000ULL, 6'000'000'000ULL}}}}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // serialize returns an empty result for values the chosen version cannot encode.
        const auto box = serialize(row.locations);
        ASSERT_TRUE(box);
        // Bytes 4 to 8 follow the 4-byte size and hold the box type.
        ASSERT_EQ(box->substr(4, 4), "iloc");
        // Skipping the 8-byte size and type hands the parser the body, starting at the version.
        const auto read = parseItemLocations(std::string_view(*box).substr(8));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->version, row.locations.version);
        // Comparing whole items checks every id, construction method, base offset and extent after
        // the round trip.
        EXPECT_EQ(read->items, row.locations.items);
    }
}

TEST(HeifBoxesTest, ValuesAVersionCannotHoldAreRefused) {
    const ItemLocations wideId{0, 0, {{70000, 0, 0, 0, {{0, 1, 1}}}}};
    // 70000 does not fit the 16-bit ids of version 0.
    EXPECT_FALSE(serialize(wideId));
    const ItemLocations idatInVersion0{0, 0, {{1, 1, 0, 0, {{0, 1, 1}}}}};
    // The item's second field is 1, as in the idat row above, and version 0 has no place to store
    // it.
    EXPECT_FALSE(serialize(idatInVersion0));
}

TEST(HeifBoxesTest, ReferencesWidenOnlyForLargeIds) {
    for (const std::uint32_t id : {2u, 70000u}) {
        SCOPED_TRACE(id);
        const References references{{{fourCC("cdsc"), id, {1}}, {fourCC("thmb"), 3, {1, 4}}}};
        const std::string box = serialize(references);
        // Byte 8 is the version, right after the box header. Only an id above 0xFFFF, here 70000,
        // needs version 1.
        EXPECT_EQ(box[8], id > 0xFFFF ? 1 : 0);  // the version
        const auto read = parseReferences(std::string_view(box).substr(8));
        ASSERT_TRUE(read);
        ASSERT_EQ(read->references.size(), 2u);
        EXPECT_EQ(read->references[0].from, id);
        // The second reference keeps both targets in their order.
        EXPECT_EQ(read->references[1].to, (std::vector<std::uint32_t>{1, 4}));
    }
}

}  // namespace
