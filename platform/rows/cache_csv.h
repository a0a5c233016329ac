#pragma once
// The lines of the Find results' export file: the seven texts of a row
// joined by "," without quoting, CR LF after every line, in an 8-bit code
// page. No header. Control characters and backslashes in the texts are
// escaped as the command line's text output escapes them (control_escape.h),
// so no text can end a line early or reach a terminal raw. The Find window's export and the command line's CSV
// output both write through this one writer, so their bytes are the same.

#include "cache_row.h"

#include <functional>
#include <string_view>

#include <QString>

namespace plat {
class AnsiCodePage;
}

namespace quillet::rows {

class CacheCsvWriter {
public:
    // Receives the encoded bytes of a batch of lines at a time; returns false
    // when they could not be written, which ends the writing.
    using Sink = std::function<bool(std::string_view bytes)>;

    CacheCsvWriter(const plat::AnsiCodePage &codePage, Sink sink);

    // Adds one line. Returns false once the sink has failed.
    bool writeRow(const CacheRowTexts &texts);
    // Hands on what is still held. Returns false when any write failed.
    bool finish();

private:
    bool flush();

    const plat::AnsiCodePage &m_codePage;
    Sink m_sink;
    QString m_batch;
    QString m_escaped; // the buffer of a text that needed escaping
    bool m_failed = false;
};

} // namespace quillet::rows
