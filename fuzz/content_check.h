#pragma once
// What every stored-response fuzzer checks once a reader accepted a file:
// each piece of the body lies inside the file it is read from, and writing
// the content (codings undone) never passes its cap, whatever the bytes.

#include <urlcache/content/content_writer.h>

#include <cstdint>
#include <span>

namespace quillet::fuzz {

// Counts what is written; keeps nothing.
class CountingSink final : public urlcache::ContentSink {
public:
    bool write(std::uint64_t offset, std::span<const std::uint8_t> bytes) override
    {
        end = offset + bytes.size() > end ? offset + bytes.size() : end;
        total += bytes.size();
        return true;
    }
    std::uint64_t end = 0;
    std::uint64_t total = 0;
};

inline void checkContent(const urlcache::StoredResponse &response)
{
    for (const urlcache::BodyPiece &piece : response.pieces) {
        if (response.bodyFile == nullptr || piece.fileOffset > response.bodyFile->size()
            || piece.length > response.bodyFile->size() - piece.fileOffset)
            __builtin_trap();
    }
    // A small cap keeps each run quick; the bound is the same rule.
    const urlcache::ContentLimits limits { 10, 1 << 20, 1 << 24 };
    CountingSink sink;
    const urlcache::ContentReport report = urlcache::writeContent(response, sink, limits);
    if (report.written != sink.total)
        __builtin_trap();
    if (!response.ranged && report.written > limits.capFor(response.storedSize()))
        __builtin_trap();
}

} // namespace quillet::fuzz
