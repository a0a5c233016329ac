/*
 * Measures a stored body from its piece list alone, without touching the body file.
 */
#include "stored_response.h"

namespace quillet::urlcache {

std::uint64_t StoredResponse::storedSize() const
{
    std::uint64_t total = 0;
    for (const BodyPiece &piece : pieces)
        total += piece.length;
    return total;
}

std::uint64_t StoredResponse::extent() const
{
    // Relies on resource order: pieces 0+10 and 50+5 end at 55, while storedSize() gives 15.
    return pieces.empty() ? 0 : pieces.back().resourceOffset + pieces.back().length;
}

} // namespace quillet::urlcache
