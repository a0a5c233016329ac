#pragma once
// Writes the content of a stored response: the body as the server meant it,
// its content codings undone, or the ranges a browser kept of it. What is
// written is reported for what it is: complete, partial, kept as stored
// (a coding this reader does not know), or stopped, and why.

#include "stored_response.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quillet::urlcache {

// Where content goes: a file, or memory for a preview.
class ContentSink {
public:
    virtual ~ContentSink() = default;
    // Writes `bytes` at `offset` of the output (in order for a whole body; a
    // ranged body leaves holes); false when they could not be written.
    virtual bool write(std::uint64_t offset, std::span<const std::uint8_t> bytes) = 0;
    // Asked between pieces of work; true stops the writing.
    virtual bool cancelled() { return false; }
};

// How far decoding may grow a body. A decompression bomb stops at the cap
// instead of filling the disk: ten times the stored size, but never less
// than `floor` (a small, very repetitive text compresses far better than ten
// to one) nor more than `ceiling`.
struct ContentLimits {
    std::uint64_t ratio = 10;
    std::uint64_t floor = std::uint64_t { 16 } * 1024 * 1024;
    std::uint64_t ceiling = std::uint64_t { 1024 } * 1024 * 1024;

    std::uint64_t capFor(std::uint64_t storedSize) const;
};

enum class ContentOutcome {
    Complete, // the whole body, decoded
    Partial, // only part of the resource is stored (ranges, a short body); what is there is written
    StoredAsIs, // a content coding this reader does not know: written as stored
    TooLarge, // decoding would pass the cap; stopped there
    Damaged, // the coded data is damaged or ends early; what decoded before is written
    Unreadable, // the browser's file could not be read
    WriteFailed, // the output could not be written
    Cancelled,
};

struct ContentReport {
    ContentOutcome outcome = ContentOutcome::Complete;
    std::uint64_t written = 0; // bytes of content written
    // The parts of the resource written, at their offsets: one range from 0
    // for a whole body; the stored ranges of a ranged body.
    std::vector<BodyPiece> ranges;
    std::string message; // what the outcome does not say by itself; empty for a plain complete body

    // Whether the content written is all of it (complete, or kept as stored).
    bool isWhole() const { return outcome == ContentOutcome::Complete || outcome == ContentOutcome::StoredAsIs; }
};

// A word or two for an outcome, for messages and JSON.
const char *contentOutcomeName(ContentOutcome outcome);

ContentReport writeContent(const StoredResponse &response, ContentSink &sink, const ContentLimits &limits = {});

} // namespace quillet::urlcache
