#include "content_writer.h"

#include "content_coding.h"
#include "decode_stage.h"
#include <urlcache/kit/http_response_head.h>

#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>
#include <vector>

namespace quillet::urlcache {

namespace {

constexpr std::size_t kReadPiece = std::size_t { 64 } * 1024;
// Servers apply one coding, two at most; a longer list is not a response a
// browser would have kept, and each coding costs a decoder's memory.
constexpr std::size_t kMaxCodings = 8;

std::optional<std::uint64_t> number(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The whole resource's length as the response tells it: the total of a
// Content-Range, else the Content-Length of a complete response.
std::optional<std::uint64_t> announcedLength(const HttpResponseHead &head)
{
    if (const std::optional<std::string> range = head.header("Content-Range")) {
        const std::size_t slash = range->rfind('/');
        if (slash != std::string::npos)
            return number(std::string_view(*range).substr(slash + 1));
        return std::nullopt;
    }
    if (head.statusCode() == 206)
        return std::nullopt;
    if (const std::optional<std::string> length = head.header("Content-Length"))
        return number(*length);
    return std::nullopt;
}

// The whole resource's length as the head of a body kept in ranges tells it.
// Chromium keeps such an entry under the head of the first range it fetched
// (206, that range's Content-Range) with the resource's length put in as its
// Content-Length. The larger of the two lengths is taken: ranges are never
// passed off as the whole resource while either length says there is more.
std::optional<std::uint64_t> rangedResourceLength(const HttpResponseHead &head)
{
    std::optional<std::uint64_t> length;
    if (const std::optional<std::string> range = head.header("Content-Range")) {
        const std::size_t slash = range->rfind('/');
        if (slash != std::string::npos)
            length = number(std::string_view(*range).substr(slash + 1));
    }
    if (const std::optional<std::string> text = head.header("Content-Length")) {
        if (const std::optional<std::uint64_t> stated = number(*text))
            length = std::max(length.value_or(0), *stated);
    }
    return length;
}

std::string bytesText(std::uint64_t count)
{
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// Feeds the stored body through the decoding stages into the sink, and
// counts what comes out against the cap.
class Pipeline {
public:
    Pipeline(const std::vector<ContentCoding> &codings, ContentSink &sink, std::uint64_t cap)
        : m_sink(sink)
        , m_cap(cap)
    {
        for (const ContentCoding coding : codings)
            m_stages.insert(m_stages.begin(), makeDecodeStage(coding)); // undone in reverse order
    }

    // Pushes bytes into stage `index` (the sink past the last stage). What
    // every stage decodes counts against the one cap: a chain of codings
    // cannot hide a bomb in a stage whose output never reaches the sink (an
    // inner stream that ends early, with the outer one still unfolding).
    StageStatus push(std::size_t index, std::span<const std::uint8_t> bytes, bool last)
    {
        if (index == m_stages.size())
            return toSink(bytes);
        DecodeStage &stage = *m_stages[index];
        const StageStatus status = stage.push(bytes, last, [&](std::span<const std::uint8_t> out) {
            if (out.size() > m_cap - m_decoded) {
                m_capReached = true;
                return false;
            }
            m_decoded += out.size();
            return push(index + 1, out, false) == StageStatus::Ok;
        });
        if (status == StageStatus::Damaged && m_problem.empty()) {
            // Seen here even when an outer stage only learns that it was stopped.
            m_damaged = true;
            m_problem = stage.problem();
        }
        if (status != StageStatus::Ok || !last)
            return status;
        return push(index + 1, {}, true);
    }

    std::uint64_t written() const { return m_written; }
    bool capReached() const { return m_capReached; }
    bool writeFailed() const { return m_writeFailed; }
    bool damaged() const { return m_damaged; }
    const std::string &problem() const { return m_problem; }

private:
    StageStatus toSink(std::span<const std::uint8_t> bytes)
    {
        if (bytes.empty())
            return StageStatus::Ok;
        if (bytes.size() > m_cap - m_written) {
            m_capReached = true;
            return StageStatus::Stopped;
        }
        if (!m_sink.write(m_written, bytes)) {
            m_writeFailed = true;
            return StageStatus::Stopped;
        }
        m_written += bytes.size();
        return StageStatus::Ok;
    }

    ContentSink &m_sink;
    std::uint64_t m_cap;
    std::vector<std::unique_ptr<DecodeStage>> m_stages;
    std::uint64_t m_decoded = 0; // by every stage together
    std::uint64_t m_written = 0;
    bool m_capReached = false;
    bool m_writeFailed = false;
    bool m_damaged = false;
    std::string m_problem;
};

ContentReport stopped(ContentOutcome outcome, std::uint64_t written, std::string message)
{
    ContentReport report;
    report.outcome = outcome;
    report.written = written;
    report.message = std::move(message);
    return report;
}

// A ranged body is written range by range at its offsets, as stored: the
// parts of a coded resource cannot be decoded apart from each other. No range
// is written past `extentCap`: offsets are the browser file's word, and a
// forged one would make a file that claims to be terabytes long.
ContentReport writeRanges(
    const StoredResponse &response, ContentSink &sink, std::uint64_t total, std::uint64_t extentCap)
{
    ContentReport report;
    std::vector<std::uint8_t> buffer(kReadPiece);
    for (const BodyPiece &piece : response.pieces) {
        if (piece.resourceOffset > extentCap || piece.length > extentCap - piece.resourceOffset)
            return stopped(ContentOutcome::TooLarge, report.written,
                "a stored range lies past " + bytesText(extentCap)
                    + ", more than the resource can be; writing stopped there");
        for (std::uint64_t done = 0; done < piece.length;) {
            if (sink.cancelled())
                return stopped(ContentOutcome::Cancelled, report.written, "cancelled");
            const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(piece.length - done, kReadPiece));
            const std::span<std::uint8_t> bytes(buffer.data(), size);
            if (!response.bodyFile->read(piece.fileOffset + done, bytes))
                return stopped(ContentOutcome::Unreadable, report.written, "the cached file could not be read");
            if (!sink.write(piece.resourceOffset + done, bytes))
                return stopped(ContentOutcome::WriteFailed, report.written, "the content could not be written");
            done += size;
            report.written += size;
        }
        report.ranges.push_back({ piece.resourceOffset, piece.resourceOffset, piece.length });
    }
    report.outcome = ContentOutcome::Partial;
    std::string known;
    for (const BodyPiece &range : report.ranges) {
        known.append(known.empty() ? "" : ", ")
            .append(std::to_string(range.resourceOffset))
            .append("-")
            .append(std::to_string(range.resourceOffset + range.length - 1));
    }
    report.message = "only ranges of the resource are stored (bytes " + (known.empty() ? std::string("none") : known)
        + " of " + (total > 0 ? std::to_string(total) : std::string("an unknown length")) + "); the rest is missing";
    return report;
}

// Whether the pieces are one run of bytes from the start of the resource.
bool isContiguous(const std::vector<BodyPiece> &pieces)
{
    std::uint64_t next = 0;
    for (const BodyPiece &piece : pieces) {
        if (piece.resourceOffset != next)
            return false;
        next += piece.length;
    }
    return true;
}

} // namespace

std::uint64_t ContentLimits::capFor(std::uint64_t storedSize) const
{
    const std::uint64_t scaled
        = storedSize > ceiling / std::max<std::uint64_t>(ratio, 1) ? ceiling : storedSize * ratio;
    return std::min(std::max(scaled, floor), ceiling);
}

const char *contentOutcomeName(ContentOutcome outcome)
{
    switch (outcome) {
    case ContentOutcome::Complete:
        return "complete";
    case ContentOutcome::Partial:
        return "partial";
    case ContentOutcome::StoredAsIs:
        return "stored as is";
    case ContentOutcome::TooLarge:
        return "too large";
    case ContentOutcome::Damaged:
        return "damaged";
    case ContentOutcome::Unreadable:
        return "unreadable";
    case ContentOutcome::WriteFailed:
        return "not written";
    case ContentOutcome::Cancelled:
        return "cancelled";
    }
    return "?";
}

ContentReport writeContent(const StoredResponse &response, ContentSink &sink, const ContentLimits &limits)
{
    const HttpResponseHead head(response.head);
    const std::uint64_t stored = response.storedSize();
    if (stored > 0 && response.bodyFile == nullptr)
        return stopped(ContentOutcome::Unreadable, 0, "the cached file could not be read");
    const std::optional<std::uint64_t> total = response.ranged ? rangedResourceLength(head) : announcedLength(head);
    const bool contiguous = isContiguous(response.pieces);
    // Ranges that hold every byte from the first to the last are the whole
    // body, whatever the status of the range response they came with.
    const bool rangesCoverAll = response.ranged && contiguous && total && *total == stored;
    if (response.ranged && !rangesCoverAll) {
        // As far as the resource's announced length, when that is believable; else the cap of a whole body.
        const std::uint64_t extentCap
            = std::min(limits.ceiling, std::max(limits.capFor(stored), total && *total <= limits.ceiling ? *total : 0));
        return writeRanges(response, sink, total.value_or(0), extentCap);
    }
    if (!contiguous)
        return stopped(ContentOutcome::Unreadable, 0, "the body's pieces do not follow each other");

    const std::optional<std::string> encoding
        = response.decodedByBrowser ? std::nullopt : head.header("Content-Encoding");
    const ContentCodings codings = parseContentCodings(encoding.value_or(std::string()));
    if (codings.applied.size() > kMaxCodings)
        return stopped(ContentOutcome::Damaged, 0,
            "the response names " + std::to_string(codings.applied.size()) + " content codings, more than the "
                + std::to_string(kMaxCodings) + " a response can have; nothing was decoded");
    const bool asStored = !codings.unknown.empty();
    Pipeline pipeline(asStored ? std::vector<ContentCoding>() : codings.applied, sink,
        codings.applied.empty() || asStored ? stored : limits.capFor(stored));

    std::vector<std::uint8_t> buffer(kReadPiece);
    StageStatus status = StageStatus::Ok;
    std::uint64_t read = 0;
    for (const BodyPiece &piece : response.pieces) {
        for (std::uint64_t done = 0; done < piece.length && status == StageStatus::Ok;) {
            if (sink.cancelled())
                return stopped(ContentOutcome::Cancelled, pipeline.written(), "cancelled");
            const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(piece.length - done, kReadPiece));
            const std::span<std::uint8_t> bytes(buffer.data(), size);
            if (!response.bodyFile->read(piece.fileOffset + done, bytes))
                return stopped(ContentOutcome::Unreadable, pipeline.written(), "the cached file could not be read");
            done += size;
            read += size;
            status = pipeline.push(0, bytes, read == stored);
        }
    }
    if (stored == 0 && !codings.applied.empty() && !asStored)
        status = StageStatus::Ok; // an empty body has nothing to decode
    if (pipeline.writeFailed())
        return stopped(ContentOutcome::WriteFailed, pipeline.written(), "the content could not be written");
    if (pipeline.capReached())
        return stopped(ContentOutcome::TooLarge, pipeline.written(),
            "the decoded content would be larger than " + bytesText(limits.capFor(stored)) + " (from "
                + bytesText(stored) + " stored); decoding stopped there, as for a decompression bomb");
    if (status == StageStatus::Damaged || pipeline.damaged())
        return stopped(ContentOutcome::Damaged, pipeline.written(),
            pipeline.problem() + "; " + bytesText(pipeline.written()) + " decoded before it");

    ContentReport report;
    report.written = pipeline.written();
    if (report.written > 0)
        report.ranges.push_back({ 0, 0, report.written });
    if (asStored) {
        report.outcome = ContentOutcome::StoredAsIs;
        report.message = "the content coding \"" + codings.unknown + "\" is not known; the body is saved as stored";
        return report;
    }
    const bool lengthIsStored = !response.decodedByBrowser || !encoding;
    if (response.truncated) {
        report.outcome = ContentOutcome::Partial;
        report.message = "the browser marks the body as cut short";
    } else if (head.statusCode() == 206 && !rangesCoverAll) {
        report.outcome = ContentOutcome::Partial;
        report.message = "the response holds only a range of the resource";
    } else if (total && lengthIsStored && *total > stored) {
        report.outcome = ContentOutcome::Partial;
        report.message = "the body stops after " + bytesText(stored) + " of the " + bytesText(*total)
            + " its Content-Length announces";
    } else if (total && lengthIsStored && *total < stored) {
        report.message = "the stored body is longer (" + bytesText(stored) + ") than its Content-Length ("
            + bytesText(*total) + ") says";
    }
    return report;
}

} // namespace quillet::urlcache
