#pragma once
// What became of the entries of the rows one delete command asked for.

#include <cstdint>

namespace quillet::viewer {

// What became of the entries a delete command asked for, apart from those deleted.
struct DeletionTally {
    int refused = 0; // the program that owns the store runs; nothing was changed
    int failed = 0; // the store could not be changed; nothing was changed
    int partly = 0; // part of the entry went, part stayed
    int notFound = 0; // the store no longer held it
    int notReached = 0; // the deletion was cancelled before its turn; nothing was changed

    // Counts one answer of the control for a row (DeleteListedEntries, DeleteListedEntry).
    void add(std::int32_t result);
};

} // namespace quillet::viewer
