/*
 * Pins the order and titles of the edit scopes and, for each edit type, the finish-text key and
 * analytics action it reports, plus equality between the kinds.
 */
#include <gtest/gtest.h>

#include "lumora/Models/EditScope.h"

namespace {

TEST(EditScope, ListsLocationThenDateWithTheirTitles) {
    EXPECT_EQ(allEditScopes(), (std::vector<EditScope>{EditScope::location, EditScope::date}));
    EXPECT_EQ(editScopeTitle(EditScope::location), "Location");
    EXPECT_EQ(editScopeTitle(EditScope::date), "Date & time");
}

TEST(EditType, EachKindHasItsOwnTextAndActionAndEqualsOnlyItself) {
    struct Case {
        EditType type;
        const char* finishKey;
        const char* action;
    };
    // Deleting a location reports the copy-saved key rather than a key named after its scope.
    const Case cases[] = {
        {EditType::update(EditScope::location), "PHOTO_LOCATIONS_UPDATED", "update_location"},
        {EditType::update(EditScope::date), "PHOTO_DATE_UPDATED", "update_date"},
        {EditType::deleteLocation(), "PHOTO_COPY_SAVED", "delete_location"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].type.finishTextKey(), cases[i].finishKey);
        EXPECT_EQ(cases[i].type.analyticsAction(), cases[i].action);
        // Every pair is compared, so each kind must equal only itself.
        for (std::size_t j = 0; j < std::size(cases); ++j)
            EXPECT_EQ(cases[i].type == cases[j].type, i == j) << i << " vs " << j;
    }
}

}  // namespace
