// The photo grid's keys as its view model decides them, over a real library: Space, Shift-runs
// from the anchor and Ctrl+A, read back through the selection the grid hands over.
#include <gtest/gtest.h>

#include "PhotoGrid/GridFixture.h"

using namespace photo_grid_test;
using Kind = kit::ui::CollectionKeyIntent::Kind;

namespace {

// Builds an intent in section 0, and a negative anchor means the focus itself. So
// key(Kind::toggle, 2) has focus and anchor {0, 2}, while key(Kind::extend, 3, 1) runs from {0, 1}
// to {0, 3}.
kit::ui::CollectionKeyIntent key(Kind kind, int focus, int anchor = -1) {
    return {kind, {0, focus}, {0, anchor < 0 ? focus : anchor}};
}

// Each case gets a new view model over the one opened library, so no case starts from the
// selection an earlier case left.
TEST_F(GridTest, KeysChangeTheSelectionAsTheViewModelDecides) {
    struct Case {
        const char* name;
        std::vector<kit::ui::CollectionKeyIntent> keys;
        // Grid positions in the order the selection holds them.
        std::vector<int> selected;
    } cases[] = {
        {"space toggles the focused photo",
         {key(Kind::toggle, 2), key(Kind::toggle, 4), key(Kind::toggle, 2)},
         {4}},
        {"a run holds the anchor and the focus", {key(Kind::extend, 3, 1)}, {1, 2, 3}},
        {"a run backwards, from the anchor", {key(Kind::extend, 1, 3)}, {3, 2, 1}},
        {"a shorter run gives photos back",
         {key(Kind::extend, 4, 1), key(Kind::extend, 2, 1)},
         {1, 2}},
        {"a run keeps what was chosen before it",
         {key(Kind::toggle, 5), key(Kind::extend, 1, 0), key(Kind::extend, 0, 0)},
         {5, 0}},
        {"after a move the next run starts from the selection then",
         {key(Kind::extend, 2, 1), key(Kind::moveFocus, 4), key(Kind::extend, 5, 4)},
         {1, 2, 4, 5}},
        {"ctrl+A adds every photo shown after the chosen ones",
         {key(Kind::toggle, 3), key(Kind::selectAll, 3)},
         {3, 0, 1, 2, 4, 5}},
        {"keys past the grid change nothing", {key(Kind::toggle, 9), key(Kind::extend, 9, 0)}, {}},
    };
    openWith(whole());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = makeViewModel();
        Latest<std::vector<PhotoGridSection>> sections;
        sections.watch(model->section);
        // Keys go out only once the single section holds all six photos, so every position in a
        // case names a shown cell.
        ASSERT_TRUE(clock->runUntil([&] {
            return sections.has() && sections.last().size() == 1 &&
                   sections.last()[0].items.size() == 6;
        }));
        const auto cells = sections.last()[0].items;
        for (const auto& intent : c.keys) model->keyIntent(intent);
        // Emptied so that the one hand-over read below comes from this case's confirmation alone.
        selections.clear();
        model->confirmSelection();
        ASSERT_EQ(selections.size(), 1u);
        std::vector<std::string> expected;
        // Positions become cell identities, which are compared in order with the handed-over
        // assets' local identifiers. For the Ctrl+A case, 3 then 0, 1, 2, 4, 5 puts the already
        // chosen photo first.
        for (int position : c.selected) expected.push_back(cells[position].identity);
        std::vector<std::string> chosen;
        for (const auto& asset : selections[0]) chosen.push_back(asset.localIdentifier);
        EXPECT_EQ(chosen, expected);
    }
}

}  // namespace
