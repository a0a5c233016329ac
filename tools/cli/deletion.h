#pragma once
// Deleting what a listing showed, row by row, through the control's
// DeleteListedEntry, and reporting what became of each row's entry.
//
// A row stands for one entry: its address and key in the store its local
// file belongs to. The same address in other stores, or under another key in
// the same store, stays, listed or not. A row whose address, local file and
// key other entries left out of the listing also hold is skipped: deleting it
// would remove more than the listing showed.
// An address whose host belongs to a kept site is kept: never handed to the
// control.

#include "cli_options.h"
#include "control_listing.h"
#include "output_sink.h"

#include <keptsites/kept_sites.h>
#include <quillet/com/dispatch.h>

#include <functional>
#include <unordered_map>
#include <vector>

namespace quillet::cli {

enum class DeleteResult { WouldDelete, Deleted, Refused, Failed, Skipped, Kept, PartlyDeleted, NotFound };
inline constexpr int kDeleteResultCount = 8;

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

    // Deletes (or, dry, only judges) each target in turn and hands each
    // report to `answered` as soon as it is known, so that what was done is
    // told even when the run is stopped part-way.
    using Answered = std::function<void(const DeleteReport &)>;
    void run(const com::ComPtr<com::IDispatch> &control, ObservedStore &store, bool dryRun,
        const keptsites::KeptSites &kept, const Answered &answered) const;

private:
    struct Target {
        QString address; // as the control reported it, and as it is handed back
        QString localFile; // likewise
        QString key; // likewise
        std::string url; // the store's own address
        std::string file; // the store's own local file
        std::string storeKey; // the store's own key
        std::size_t listed = 0;
    };
    static DeleteReport runOne(const Target &target, const com::ComPtr<com::IDispatch> &control, ObservedStore &store,
        bool dryRun, const keptsites::KeptSites &kept);

    std::vector<Target> m_targets;
    std::unordered_map<std::string, std::size_t> m_index;
};

// The line of one address: aligned text, or a JSON object, written out at
// once. Returns false when the output failed.
bool writeDeleteReport(const DeleteReport &report, OutputFormat format, OutputSink &sink);

// Whether a row's answer is what was asked (deleted, would be deleted, or
// kept); the exit status is 1 when any is not.
bool isDone(DeleteResult result);

} // namespace quillet::cli
