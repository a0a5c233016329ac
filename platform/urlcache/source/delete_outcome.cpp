/*
 * Folds two deletion outcomes into one: a deletion on one side with something left on the other
 * becomes PartlyDeleted, and otherwise the outcome with the greater weight wins.
 */
#include "cache_source.h"

namespace quillet::urlcache {

namespace {

bool changedSomething(DeleteOutcome outcome)
{
    return outcome == DeleteOutcome::Deleted || outcome == DeleteOutcome::PartlyDeleted;
}

bool leftSomething(DeleteOutcome outcome)
{
    return outcome == DeleteOutcome::InUse || outcome == DeleteOutcome::Failed
        || outcome == DeleteOutcome::PartlyDeleted;
}

int weight(DeleteOutcome outcome)
{
    switch (outcome) {
    case DeleteOutcome::NotFound:
        return 0;
    case DeleteOutcome::Deleted:
        return 1;
    case DeleteOutcome::Failed:
        return 2;
    case DeleteOutcome::InUse:
        return 3;
    case DeleteOutcome::PartlyDeleted:
        return 4;
    }
    return 0;
}

} // namespace

DeleteOutcome combineOutcomes(DeleteOutcome a, DeleteOutcome b)
{
    if ((changedSomething(a) && leftSomething(b)) || (leftSomething(a) && changedSomething(b)))
        return DeleteOutcome::PartlyDeleted;
    // Only pairs without such a mix get here: NotFound with Deleted gives Deleted (0 against 1),
    // and Failed with InUse gives InUse (2 against 3).
    return weight(a) >= weight(b) ? a : b;
}

} // namespace quillet::urlcache
