/*
 * Folds the seven property values into one filter mask, pairing each with its flag in a table and
 * combining the flags of the non-zero ones.
 */
#include "type_mask.h"

#include "basMain.h"

namespace quillet::nimbrel {

std::uint32_t GetTypeMask(const TypeSelection &selection)
{
    const struct {
        com::VariantBool value;
        std::uint32_t flag;
    } choices[] = {
        { selection.editedEntry, plat::EDITED_CACHE_ENTRY },
        { selection.offlineEntry, plat::TRACK_OFFLINE_CACHE_ENTRY },
        { selection.onlineEntry, plat::TRACK_ONLINE_CACHE_ENTRY },
        { selection.stickyEntry, plat::STICKY_CACHE_ENTRY },
        { selection.sparseEntry, plat::SPARSE_CACHE_ENTRY },
        { selection.cookies, plat::COOKIE_CACHE_ENTRY },
        { selection.visitedHistory, plat::URLHISTORY_CACHE_ENTRY },
    };
    std::uint32_t mask = 0;
    // Kept apart from the mask so that the default filter is chosen by whether a property was set,
    // not by the mask's value.
    bool found = false;
    for (const auto &choice : choices) {
        if (choice.value != 0) {
            mask |= choice.flag;
            found = true;
        }
    }
    return found ? mask : plat::URLCACHE_FIND_DEFAULT_FILTER;
}

} // namespace quillet::nimbrel
