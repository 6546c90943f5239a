// Which shared actions of a list frame are on, by rights, rows and selection.
#include <gtest/gtest.h>

#include "rejilla/ListActions.h"

using namespace sa::storeadmin;

namespace {

using Hint = ListActions::MailHint;

TEST(ListActions, FollowTheRightsTheRowsAndTheSelection) {
    const ListRights all{true, true, true};
    const ListRights none{};
    const struct {
        ListRights rights;
        int rows, selected;
        bool focusOutside;
        ListActions expected;  // detail remove copy selectAll mail save search hint
    } cases[] = {
        {all, 0, 0, false, {false, false, false, false, false, false, false, Hint::General}},
        {all, 5, 2, true, {false, false, false, false, false, false, false, Hint::General}},
        {all, 5, 2, false, {false, true, true, true, true, true, true, Hint::Several}},
        {none, 5, 2, false, {false, false, true, true, false, true, true, Hint::Several}},
        {all, 5, 1, false, {true, true, true, true, true, true, true, Hint::One}},
        {none, 5, 1, false, {false, false, true, true, false, true, true, Hint::One}},
        // Nothing selected: the focus is outside no selection.
        {all, 5, 0, true, {false, false, false, true, false, false, true, Hint::Unchanged}},
        {all, 5, 0, false, {false, false, false, true, false, false, true, Hint::Unchanged}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EnabledListActions(c.rights, c.rows, c.selected, c.focusOutside), c.expected)
            << c.rows << " " << c.selected << " " << c.focusOutside;
}

}  // namespace
