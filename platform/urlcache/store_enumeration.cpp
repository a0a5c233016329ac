#include "store_enumeration.h"

namespace quillet::urlcache {

StoreEnumeration::StoreEnumeration(const SourceList &sources)
{
    m_cursors.reserve(sources.size());
    for (const auto &source : sources) {
        if (auto cursor = source->openCursor())
            m_cursors.push_back(std::move(cursor));
    }
}

const CacheEntry *StoreEnumeration::current()
{
    while (!m_hasEntry && m_cursorIndex < m_cursors.size()) {
        if (m_cursors[m_cursorIndex]->next(m_entry)) {
            m_hasEntry = true;
        } else {
            m_cursors[m_cursorIndex].reset(); // release its files and snapshot early
            ++m_cursorIndex;
        }
    }
    return m_hasEntry ? &m_entry : nullptr;
}

void StoreEnumeration::advance()
{
    m_hasEntry = false;
}

} // namespace quillet::urlcache
