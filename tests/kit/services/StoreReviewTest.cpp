#include <gtest/gtest.h>

#include "TempDir.h"
#include "kit/services/StoreReview.h"
#include "kit/services/UserDefaults.h"

namespace kit::services {
namespace {

using namespace std::chrono_literals;
using test_support::TempDir;

TEST(StoreReview, ShowsAtMostThreePromptsAYearAndNeverTwoWithin120Days) {
    TempDir dir;
    auto defaults = std::make_shared<UserDefaults>(dir / "defaults.json");
    StoreReview::Clock::time_point now{std::chrono::hours(24 * 20000)};
    int shown = 0;
    StoreReview review(
        defaults, [&shown] { ++shown; }, [&now] { return now; });

    struct Step {
        int daysLater;
        bool shows;
    };
    // Day 0 shows; day 119 is too soon; days 120 and 240 show; day 360 would be a fourth
    // prompt within a year; day 365 shows again once the first prompt is a year old.
    const Step steps[] = {{0, true}, {119, false}, {1, true}, {120, true}, {120, false}, {5, true}};
    int expected = 0;
    for (const Step& step : steps) {
        now += std::chrono::hours(24 * step.daysLater);
        EXPECT_EQ(review.requestReview(), step.shows) << "after " << step.daysLater << " days";
        expected += step.shows ? 1 : 0;
        EXPECT_EQ(shown, expected);
    }

    // The record lives in the defaults: a new policy object knows about the last prompt.
    StoreReview again(defaults, {}, [&now] { return now + 24h; });
    EXPECT_FALSE(again.requestReview());
}

TEST(StoreReview, DamagedRecordsCountAsNoPrompt) {
    TempDir dir;
    auto defaults = std::make_shared<UserDefaults>(dir / "defaults.json");
    defaults->setStringList(StoreReview::kPromptTimesKey, {"garbage", ""});
    StoreReview review(defaults, {});
    EXPECT_TRUE(review.requestReview());
}

}  // namespace
}  // namespace kit::services
