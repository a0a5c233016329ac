/*
 * Walks the cursors of several sources as one sequence of records. current() returns the same
 * record until advance() drops it, and null once the cursors are used up. The entry's strings
 * travel from m_spare into the record and back, so their buffers are reused.
 */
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
    // Loops because a cursor may have nothing left, or nothing at all; the next one is then tried
    // within the same call.
    while (!m_record && m_cursorIndex < m_cursors.size()) {
        // Every entry starts blank; only the texts' buffers carry over.
        m_spare.url.clear();
        m_spare.localFileName.clear();
        m_spare.type = 0;
        m_spare.size = 0;
        m_spare.lastModified = m_spare.expires = m_spare.lastAccess = m_spare.lastSync = 0;
        if (m_cursors[m_cursorIndex]->next(m_spare)) {
            m_record.emplace(std::move(m_spare));
        } else {
            m_cursors[m_cursorIndex].reset(); // release its files and snapshot early
            ++m_cursorIndex;
        }
    }
    return m_record ? &*m_record : nullptr;
}

void StoreEnumeration::advance()
{
    if (m_record)
        m_spare = m_record->takeEntry();
    m_record.reset();
}

} // namespace quillet::urlcache
