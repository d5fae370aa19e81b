// The settings screen's rows: two sections in a fixed order, each row with its title, image and
// colours, and each tap reporting its analytics event before the screen hears its action.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/ui/Colors.h"
#include "kit/ui/Strings.h"
#include "lumora/Analytics/Analytics.h"
#include "lumora/Scenes/Settings/SettingsViewModel.h"
#include "support/AnalyticsEventLog.h"

namespace {

using Action = SettingsViewModel::Action;

// The event log becomes the analytics provider for each test, and analytics is reset afterwards,
// so events from one test never show in another.
class SettingsViewModelTest : public ::testing::Test {
protected:
    void SetUp() override { Analytics::setProvider(log); }
    void TearDown() override { Analytics::reset(); }

    // Subscribing and disposing at once captures only a value delivered synchronously on
    // subscribe. Exactly one such value is expected. If none came, an empty list is returned, so
    // the caller's size checks fail instead of indexing past the end.
    std::vector<RowMenuSection> sections(SettingsViewModel& viewModel) {
        std::vector<std::vector<RowMenuSection>> seen;
        viewModel.section
            .subscribe([&](const std::vector<RowMenuSection>& value) { seen.push_back(value); })
            .dispose();
        EXPECT_EQ(seen.size(), 1u) << "one constant value";
        return seen.empty() ? std::vector<RowMenuSection>{} : seen.front();
    }

    std::shared_ptr<test_support::AnalyticsEventLog> log =
        std::make_shared<test_support::AnalyticsEventLog>();
};

TEST_F(SettingsViewModelTest, SupportThenPrivacyWithTheirRowsInOrder) {
    SettingsViewModel viewModel;
    const auto shown = sections(viewModel);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].model, kit::ui::localized("SUPPORT"));
    EXPECT_EQ(shown[1].model, kit::ui::localized("PRIVACY"));

    struct Row {
        const char* key;
        const char* rightImage;
    };
    // Every row shows a chevron except SHARE_APP, which shows a share icon.
    const std::vector<std::vector<Row>> expected{
        {{"CONTACT_SUPPORT", "chevron.right"}, {"SHARE_APP", "square.and.arrow.up"}},
        {{"PRIVACY_POLICY", "chevron.right"}, {"TOU", "chevron.right"}}};
    for (std::size_t s = 0; s < expected.size(); ++s) {
        ASSERT_EQ(shown[s].items.size(), expected[s].size()) << "section " << s;
        for (std::size_t r = 0; r < expected[s].size(); ++r) {
            const RowMenuCellViewModel& row = shown[s].items[r];
            SCOPED_TRACE(expected[s][r].key);
            EXPECT_EQ(row.text, kit::ui::localized(expected[s][r].key));
            // The identity is expected to be exactly the shown text.
            EXPECT_EQ(row.identity(), row.text);
            EXPECT_EQ(row.leftImage, std::nullopt);
            EXPECT_EQ(row.rightImage, std::optional<std::string>(expected[s][r].rightImage));
            EXPECT_EQ(row.contentColor, kit::ui::namedColor("label"));
            EXPECT_EQ(row.backgroundColor, kit::ui::namedColor("secondarySystemBackground"));
            EXPECT_TRUE(row.onSelected);
        }
    }
    // Built once: a second subscriber gets the same rows.
    EXPECT_EQ(sections(viewModel), shown);
}

TEST_F(SettingsViewModelTest, EachRowSendsItsEventBeforeItsAction) {
    SettingsViewModel viewModel;
    const auto shown = sections(viewModel);
    ASSERT_EQ(shown.size(), 2u);
    // What had been logged when each action arrived.
    std::vector<std::pair<Action, std::vector<std::string>>> heard;
    // Each action is stored with a snapshot of the event names logged at that moment. That
    // snapshot is how the order of event and action is checked.
    auto subscription = viewModel.actions.subscribe(
        [&](const Action& action) { heard.emplace_back(action, log->names()); });

    const std::vector<std::pair<const RowMenuCellViewModel*, Action>> taps{
        {&shown[0].items[0], Action::toSupportEmail},
        {&shown[0].items[1], Action::shareApp},
        {&shown[1].items[0], Action::toPP},
        {&shown[1].items[1], Action::toToU}};
    const std::vector<std::string> events{
        "settings_screen_contact_support_clicked", "settings_screen_share_app_clicked",
        "settings_screen_pp_clicked", "settings_screen_tou_clicked"};
    // The four taps run in sequence and the log keeps growing, so at tap i the snapshot must hold
    // exactly the first i+1 events. For example, at i = 2 it holds contact_support, share_app and
    // pp. An action sent before its event would show only two.
    for (const auto& [row, action] : taps) row->onSelected();
    subscription.dispose();

    ASSERT_EQ(heard.size(), taps.size());
    for (std::size_t i = 0; i < taps.size(); ++i) {
        EXPECT_EQ(heard[i].first, taps[i].second) << i;
        const std::vector<std::string> before(events.begin(),
                                              events.begin() + static_cast<std::ptrdiff_t>(i + 1));
        EXPECT_EQ(heard[i].second, before) << "the event of tap " << i << " goes first";
    }
    // Every event is logged on each tap rather than once, and each carries exactly one property.
    for (const auto& event : log->events) {
        EXPECT_FALSE(event.logEventOnce);
        ASSERT_TRUE(event.properties);
        EXPECT_EQ(event.properties->size(), 1u) << "only first_event";
    }
}

}  // namespace
