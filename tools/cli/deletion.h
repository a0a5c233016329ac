#pragma once
// Deleting what a listing showed, address by address, through the control's
// DeleteCacheEntry, and reporting what became of each address.
//
// The control deletes by address, and an address may be held by several
// entries (the same page cached by two browsers). An address that entries
// left out of the listing also hold is skipped: deleting it would remove
// more than the listing showed. An address whose host belongs to a kept site
// is kept: never handed to the control.

#include "cli_options.h"
#include "control_listing.h"
#include "output_sink.h"

#include <keptsites/kept_sites.h>
#include <quillet/com/dispatch.h>

#include <unordered_map>
#include <vector>

namespace quillet::cli {

enum class DeleteResult { WouldDelete, Deleted, Refused, Failed, Skipped, Kept };

struct DeleteReport {
    QString address;
    DeleteResult result = DeleteResult::Failed;
    QString reason; // empty when there is nothing to say
};

// The addresses of the listed rows, each once, in listing order.
class DeletionPlan {
public:
    void add(const ListedRow &row);
    bool empty() const { return m_targets.empty(); }

    std::vector<DeleteReport> run(const com::ComPtr<com::IDispatch> &control, ObservedStore &store, bool dryRun,
        const keptsites::KeptSites &kept) const;

private:
    struct Target {
        QString address; // as the control reported it, and as it is handed back
        std::string url; // the store's own address
        std::size_t listed = 0;
    };
    std::vector<Target> m_targets;
    std::unordered_map<std::string, std::size_t> m_index;
};

// One line per address: aligned text, or a JSON object. Returns false when the output failed.
bool writeDeleteReports(const std::vector<DeleteReport> &reports, OutputFormat format, OutputSink &sink);

// Exit status 1 when any address was refused, failed or skipped; kept ones are as asked.
bool allDone(const std::vector<DeleteReport> &reports);

} // namespace quillet::cli
