#pragma once
// The three forms a listing is written in: aligned text, the Find window's
// CSV lines and JSON lines.

#include "cli_options.h"
#include "control_listing.h"
#include "output_sink.h"

#include <memory>

namespace plat {
class AnsiCodePage;
}
namespace quillet::keptsites {
class KeptSites;
}

namespace quillet::cli {

class RowWriter {
public:
    virtual ~RowWriter() = default;
    virtual void write(const ListedRow &row) = 0;
    // Writes what is still held. False when the output could not be written.
    virtual bool finish() = 0;
    // Whether rows must carry their store entry (the machine values).
    virtual bool wantsEntries() const { return false; }
};

// Text and CSV are in `codePage` (the system's one for the command line);
// JSON is UTF-8, as JSON is, and says of each row whether `kept` keeps it
// (false for every row without a list).
std::unique_ptr<RowWriter> makeRowWriter(OutputFormat format, OutputSink &sink, const plat::AnsiCodePage &codePage,
    const keptsites::KeptSites *kept = nullptr);

} // namespace quillet::cli
