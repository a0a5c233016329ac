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
    while (!m_record && m_cursorIndex < m_cursors.size()) {
        m_spare.reset(); // every entry starts blank; only the texts' buffers carry over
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
    if (m_record) {
        m_spare = m_record->takeEntry();
        m_deliveredKey.assign(m_spare.key);
    }
    m_record.reset();
}

} // namespace quillet::urlcache
