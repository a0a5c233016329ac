#pragma once
// One step of undoing a content coding, fed the encoded bytes a piece at a
// time and handing on what it decodes a piece at a time: memory stays at the
// libraries' windows and one output buffer, whatever the body's size.

#include "content_coding.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace quillet::urlcache {

// Takes decoded bytes; returns false to stop decoding (a cap reached, a
// write failed).
using DecodedBytes = std::function<bool(std::span<const std::uint8_t>)>;

enum class StageStatus {
    Ok,
    Stopped, // the receiver of the decoded bytes asked to stop
    Damaged, // not valid data of the coding, or it ends before its end
};

class DecodeStage {
public:
    virtual ~DecodeStage() = default;
    // Decodes `input`; `last` when no more input follows, which is when a
    // coded stream that has not reached its end is found damaged. A gzip
    // member that follows another is decoded too; other bytes after
    // the end of a coded stream are ignored, as browsers do.
    virtual StageStatus push(std::span<const std::uint8_t> input, bool last, const DecodedBytes &out) = 0;
    // Why the data was found damaged.
    const std::string &problem() const { return m_problem; }

protected:
    StageStatus damaged(std::string problem)
    {
        m_problem = std::move(problem);
        return StageStatus::Damaged;
    }

private:
    std::string m_problem;
};

// The decoder of one coding.
std::unique_ptr<DecodeStage> makeDecodeStage(ContentCoding coding);

} // namespace quillet::urlcache
