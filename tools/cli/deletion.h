#pragma once
// Deleting what a listing showed through the control's DeleteListedEntries,
// every row to delete in one call, and reporting what became of each row's
// entry.
//
// A row stands for one entry: its address and key in the store its local
// file belongs to. The same address in other stores, or under another key in
// the same store, stays, listed or not. A row whose address, local file and
// key other entries left out of the listing also hold is skipped: deleting it
// would remove more than the listing showed.
// An address whose host belongs to a kept site is kept: never handed to the
// control. A deletion stopped part-way (DeletionWatch) leaves the rows it did
// not reach as they were, and says so for each.

#include "cli_options.h"
#include "control_deletion.h"
#include "control_listing.h"
#include "output_sink.h"

#include <keptsites/kept_sites.h>
#include <quillet/com/dispatch.h>

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace quillet::cli {

enum class DeleteResult { WouldDelete, Deleted, Refused, Failed, Skipped, Kept, PartlyDeleted, NotFound, NotReached };
inline constexpr int kDeleteResultCount = 9;

struct DeleteReport {
    QString address;
    QString localFile; // the row's local file, as the control reported it
    DeleteResult result = DeleteResult::Failed;
    QString reason; // empty when there is nothing to say
    // What tells the entry from others of its address in its store; empty where nothing does.
    QString partition;
    QString container;
};

// The entries of the listed rows, each once, in listing order.
class DeletionPlan {
public:
    void add(const ListedRow &row);
    bool empty() const { return m_targets.empty(); }

    // Judges each target (kept, skipped, or, dry, would be deleted), hands
    // every other one to the control in one deletion that `watch` follows
    // and may stop, then hands the report of each target to `answered`, in
    // listing order. A stopped deletion reports too: what it did, and the
    // rest as not reached.
    using Answered = std::function<void(const DeleteReport &)>;
    void run(const com::ComPtr<com::IDispatch> &control, ObservedStore &store, bool dryRun,
        const keptsites::KeptSites &kept, const DeletionWatch &watch, const Answered &answered) const;

private:
    struct Target {
        ListedRowTexts texts; // as the control reported them, and as they are handed back
        std::string url; // the store's own address
        std::string file; // the store's own local file
        std::string storeKey; // the store's own key
        std::size_t listed = 0;
    };
    // The report of a target that is not handed to the control; none for one to delete.
    static std::optional<DeleteReport> judgeBeforehand(
        const Target &target, const ObservedStore &store, bool dryRun, const keptsites::KeptSites &kept);

    std::vector<Target> m_targets;
    std::unordered_map<std::string, std::size_t> m_index;
};

// The line of one address: aligned text, or a JSON object, written out at
// once. Returns false when the output failed.
bool writeDeleteReport(const DeleteReport &report, OutputFormat format, OutputSink &sink);

// Whether a row's answer is what was asked (deleted, would be deleted, or
// kept); the exit status is 1 when any is not (a row not reached is not).
bool isDone(DeleteResult result);

} // namespace quillet::cli
