/*
 * Sorts the control's answer for a row into the counters of the tally.
 */
#include "deletion_tally.h"

#include <quillet/nimbrel.h>

namespace quillet::viewer {

void DeletionTally::add(std::int32_t result)
{
    switch (result) {
    case nimbrel::DeleteDone:
        break;
    case nimbrel::DeleteNotFound:
        ++notFound;
        break;
    case nimbrel::DeleteRefused:
        ++refused;
        break;
    case nimbrel::DeletePartly:
        ++partly;
        break;
    case nimbrel::DeleteNotReached:
        ++notReached;
        break;
    // An answer not named above counts as failed, so an unknown code is still told.
    default:
        ++failed;
        break;
    }
}

} // namespace quillet::viewer
