#pragma once
// ListActions: which of the actions a list frame shares are on, as a pure function of
// the rights, the rows listed, the rows selected and whether the focused row stands
// outside a selection. The frames apply it to their actions by caption
// (GridFrame::enable) and add their own actions (import, write into the ERP) apart.
//
// With no rows, or with a selection that leaves out the focused row, everything is
// off; with several rows selected, all but the detail (rights permitting); with one,
// all (rights permitting); with none, only search and select all.

namespace sa::storeadmin {

struct ListRights {
    bool detail = false;
    bool remove = false;
    bool mail = false;
};

struct ListActions {
    // Which tool tip the mail action takes: the general one, the one for several or
    // for one person; Unchanged leaves it as it was (nothing selected).
    enum class MailHint { General, Several, One, Unchanged };

    bool detail = false;
    bool remove = false;
    bool copy = false;
    bool selectAll = false;
    bool mail = false;
    bool save = false;
    bool search = false;
    MailHint mailHint = MailHint::Unchanged;
    bool operator==(const ListActions&) const = default;
};

ListActions EnabledListActions(const ListRights& rights, int rows, int selected,
                               bool focusOutsideSelection);

}  // namespace sa::storeadmin
