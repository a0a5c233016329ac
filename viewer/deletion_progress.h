#pragma once
// How far the running deletion is, as the control's DeletionProgress events
// tell it. The control raises them on the thread that deletes, so the event
// sink writes here from that thread while the window's thread reads. Both
// counts travel in one atomic word: a reader never sees the rows answered by
// one event with the rows in all of another.

#include <quillet/com/variant.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <span>

namespace quillet::viewer {

class DeletionProgress {
public:
    struct Counts {
        std::int32_t answered = 0;
        std::int32_t inAll = 0;
    };

    // Before a deletion begins: nothing told yet.
    void reset() { m_counts.store(0, std::memory_order_relaxed); }
    // DeletionProgress(rowsAnswered, rowsInAll) as the sink received it;
    // arguments of another shape tell nothing.
    void take(std::span<const com::Variant> args)
    {
        if (args.size() != 2 || args[0].type() != com::VarType::I4 || args[1].type() != com::VarType::I4)
            return;
        const auto count = [](const com::Variant &value) {
            return static_cast<std::uint32_t>(std::max<std::int32_t>(value.int32Value(), 0));
        };
        m_counts.store(std::uint64_t { count(args[0]) } << 32 | count(args[1]), std::memory_order_relaxed);
    }
    Counts read() const
    {
        const std::uint64_t counts = m_counts.load(std::memory_order_relaxed);
        return { static_cast<std::int32_t>(counts >> 32), static_cast<std::int32_t>(counts & 0xffffffffu) };
    }

private:
    std::atomic<std::uint64_t> m_counts { 0 };
};

} // namespace quillet::viewer
