#include "cache_csv.h"

#include "control_escape.h"
#include <ansi/ansi_code_page.h>

namespace quillet::rows {

namespace {

// Lines are encoded and handed on in batches, so a large list is neither
// held twice in memory nor written line by line.
constexpr qsizetype kBatchChars = 1 << 16;

} // namespace

CacheCsvWriter::CacheCsvWriter(const plat::AnsiCodePage &codePage, Sink sink)
    : m_codePage(codePage)
    , m_sink(std::move(sink))
{
    m_batch.reserve(kBatchChars + 1024);
}

bool CacheCsvWriter::writeRow(const CacheRowTexts &texts)
{
    if (m_failed)
        return false;
    for (std::size_t field = 0; field < texts.size(); ++field) {
        if (field != 0)
            m_batch += u',';
        m_batch += escapeControlCharacters(texts[field], m_escaped);
    }
    m_batch += QStringLiteral("\r\n");
    return m_batch.size() < kBatchChars || flush();
}

bool CacheCsvWriter::finish()
{
    return !m_failed && (m_batch.isEmpty() || flush());
}

bool CacheCsvWriter::flush()
{
    const QStringView view(m_batch);
    const std::string bytes
        = m_codePage.fromUtf16(std::u16string_view(view.utf16(), static_cast<std::size_t>(view.size())));
    m_batch.clear();
    m_failed = !m_sink(bytes);
    return !m_failed;
}

} // namespace quillet::rows
