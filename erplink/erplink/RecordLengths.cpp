/*
 * Keeps one fixed length table per record layout and picks the caller's from Base::Version anew on
 * each call, so the choice follows that version.
 */
#include "erplink/RecordLengths.h"

#include "erpbase/Base.h"

namespace sa::erplink {

const RecordLengths& currentLengths() {
    // Position is the Largo value: Venta = 5 reads 260 here and 189 in the old table.
    static const RecordLengths lengths = {580, 105, 116, 260, 163, 260, 89,  50,  361,
                                          149, 121, 48,  79,  66,  40,  197, 115, 53};
    return lengths;
}

const RecordLengths& oldLengths() {
    static const RecordLengths lengths = {317, 45, 56, 189, 143, 189, 80,  50,  263,
                                          85,  96, 34, 79,  66,  40,  145, 115, 53};
    return lengths;
}

bool oldLayout() {
    // Any other version, such as 2.7, counts as the current layout.
    return Base::Version[0] == 2 && (Base::Version[1] == 5 || Base::Version[1] == 6);
}

const RecordLengths& callerLengths() {
    return oldLayout() ? oldLengths() : currentLengths();
}

}  // namespace sa::erplink
