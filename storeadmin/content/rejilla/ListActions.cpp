/*
 * Maps one state of a list to a fresh set of flags: everything starts off and the matching branch
 * switches on what it allows.
 */
#include "rejilla/ListActions.h"

namespace sa::storeadmin {

ListActions EnabledListActions(const ListRights& rights, int rows, int selected,
                               bool focusOutsideSelection) {
    ListActions a;
    // Focus counts only while something is selected: with 5 rows, 0 selected and the focus
    // outside, the last branch still gives search and select all.
    if (rows == 0 || (selected > 0 && focusOutsideSelection)) {
        a.mailHint = ListActions::MailHint::General;
    } else if (selected > 1) {
        a.remove = rights.remove;
        a.mail = rights.mail;
        a.copy = a.search = a.selectAll = a.save = true;
        a.mailHint = ListActions::MailHint::Several;
    } else if (selected == 1) {
        a.detail = rights.detail;
        a.mail = rights.mail;
        a.remove = rights.remove;
        a.copy = a.search = a.selectAll = a.save = true;
        a.mailHint = ListActions::MailHint::One;
    } else {
        a.search = a.selectAll = true;
    }
    return a;
}

}  // namespace sa::storeadmin
