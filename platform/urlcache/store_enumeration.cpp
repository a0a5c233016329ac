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

const EntryRecord *StoreEnumeration::current()
{
    CacheEntry entry;
    while (!m_record && m_cursorIndex < m_cursors.size()) {
        if (m_cursors[m_cursorIndex]->next(entry)) {
            m_record.emplace(std::move(entry));
        } else {
            m_cursors[m_cursorIndex].reset(); // release its files and snapshot early
            ++m_cursorIndex;
        }
    }
    return m_record ? &*m_record : nullptr;
}

void StoreEnumeration::advance()
{
    m_record.reset();
}

} // namespace quillet::urlcache
