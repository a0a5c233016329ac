/*
 * Wraps the sources of a home so that the entries their cursors yield, and their answers to batch
 * deletions, are noted in one shared store while the calls go on to the wrapped source. During a
 * listing handedOut fills a waiting queue, takeEntry pairs a row the control shows with its entry,
 * and recycle returns the buffers. A deletion files its answers under the row's texts until
 * takeRowAnswers removes them. One mutex guards the queue, spares, counts and answers, but not the
 * two switches, which the listing code sets before it starts.
 */
#include "observed_store.h"

#include <ansi/ansi_code_page.h>
#include <urlcache/store/source_discovery.h>

#include <utility>

namespace quillet::cli {

using urlcache::CacheEntry;
using urlcache::DeleteOutcome;

namespace {

// With the store handing entries over one at a time, at most two wait at
// once; the bound only keeps a store that reads ahead from piling them up.
constexpr std::size_t kMostWaiting = 64;

// Whether the control's text is what it makes of `utf8`: the record holds the
// text in the system code page and the control decodes it from there.
bool sameText(std::u16string_view shown, const std::string &utf8)
{
    // Equal lengths allow a plain ASCII comparison without converting. Differing lengths prove
    // nothing: é takes two bytes in UTF-8 but one UTF-16 unit, so such texts go on to the
    // conversion below.
    if (shown.size() == utf8.size()) {
        std::size_t i = 0;
        while (
            i < utf8.size() && static_cast<unsigned char>(utf8[i]) < 0x80 && shown[i] == static_cast<char16_t>(utf8[i]))
            ++i;
        if (i == utf8.size())
            return true;
        if (static_cast<unsigned char>(utf8[i]) < 0x80)
            return false; // a plain character differs
    }
    const plat::AnsiCodePage &codePage = plat::systemAnsiCodePage();
    return codePage.toUtf16(codePage.isUtf8() ? utf8 : codePage.fromUtf8(utf8)) == shown;
}

// Holds the store by reference and the origin by plain pointer, so the store, which owns the
// origins, must outlive the cursor.
class ObservedCursor final : public urlcache::EntryCursor {
public:
    ObservedCursor(std::unique_ptr<urlcache::EntryCursor> inner, ObservedStore &store, const SourceOrigin *origin)
        : m_inner(std::move(inner))
        , m_store(store)
        , m_origin(origin)
    {
    }
    bool next(CacheEntry &entry) override
    {
        if (!m_inner->next(entry))
            return false;
        // Noted before the caller gets the entry, so it is already waiting when the matching row
        // is raised.
        m_store.handedOut(entry, m_origin);
        return true;
    }

private:
    std::unique_ptr<urlcache::EntryCursor> m_inner;
    ObservedStore &m_store;
    const SourceOrigin *m_origin;
};

class ObservedSource final : public urlcache::CacheSource {
public:
    ObservedSource(std::shared_ptr<urlcache::CacheSource> inner, ObservedStore &store, const SourceOrigin *origin)
        : m_inner(std::move(inner))
        , m_store(store)
        , m_origin(origin)
    {
    }
    std::string description() const override { return m_inner->description(); }
    std::string identity() const override { return m_inner->identity(); }
    bool holdsAddressKind(urlcache::AddressKind kind) const override { return m_inner->holdsAddressKind(kind); }
    std::unique_ptr<urlcache::EntryCursor> openCursor() override
    {
        auto cursor = m_inner->openCursor();
        // A null cursor is passed on as null; wrapped, it would be dereferenced by the first
        // next().
        if (!cursor)
            return nullptr;
        return std::make_unique<ObservedCursor>(std::move(cursor), m_store, m_origin);
    }
    urlcache::StoredResponseResult openStoredResponse(const std::string &localFileName, std::string_view url) override
    {
        return m_inner->openStoredResponse(localFileName, url);
    }
    // Passed through without being noted: only the batch call below leaves answers for
    // takeRowAnswers.
    DeleteOutcome deleteEntries(std::string_view url) override { return m_inner->deleteEntries(url); }
    void endDeletionSeries() override { m_inner->endDeletionSeries(); }
    bool holdsLocalFile(std::string_view localFileName) const override
    {
        return m_inner->holdsLocalFile(localFileName);
    }
    std::optional<std::string> containerName(std::uint32_t id) const override { return m_inner->containerName(id); }
    DeleteOutcome deleteListedEntry(std::string_view url, std::string_view localFileName, std::string_view key) override
    {
        return m_inner->deleteListedEntry(url, localFileName, key);
    }
    void deleteListedEntries(std::span<const urlcache::ListedTarget> targets, urlcache::BatchAnswers answers,
        urlcache::BatchProgress &progress) override
    {
        // The source's own batch, which carries many rows in one transaction;
        // the answers are noted once it has given them.
        m_inner->deleteListedEntries(targets, answers, progress);
        m_store.answered(m_origin, targets, answers);
    }

private:
    std::shared_ptr<urlcache::CacheSource> m_inner;
    ObservedStore &m_store;
    const SourceOrigin *m_origin;
};

} // namespace

SourceOrigin SourceOrigin::of(const urlcache::CacheSource &source)
{
    // The source is kept as a plain pointer; in wrap, the ObservedSource made from the same source
    // shares its ownership and keeps it alive.
    return { source.description(), source.origin(), &source };
}

ObservedStore::ObservedStore(const urlcache::HomeContext &home)
{
    wrap(urlcache::discoverSources(home));
}

ObservedStore::ObservedStore(const urlcache::SourceList &sources)
{
    wrap(sources);
}

void ObservedStore::wrap(const urlcache::SourceList &sources)
{
    for (const auto &source : sources) {
        // Each origin is allocated on its own, so the pointer given to the source stays valid when
        // the vector grows.
        m_origins.push_back(std::make_unique<SourceOrigin>(SourceOrigin::of(*source)));
        m_sources.push_back(std::make_shared<ObservedSource>(source, *this, m_origins.back().get()));
    }
}

void ObservedStore::handedOut(const CacheEntry &entry, const SourceOrigin *origin)
{
    std::lock_guard guard(m_lock);
    // Counted ahead of the test below, so counts build up even when entries are not kept.
    if (m_countAddresses)
        ++m_addressCounts[rowKey(entry.url, entry.localFileName, entry.key)];
    if (!m_keepEntries)
        return;
    std::unique_ptr<ObservedEntry> observed;
    // When 64 are waiting, the 65th entry takes over the oldest one's object, and that oldest
    // entry can no longer be paired.
    if (m_waiting.size() >= kMostWaiting) {
        observed = std::move(m_waiting.front());
        m_waiting.pop_front();
    } else if (!m_spares.empty()) {
        observed = std::move(m_spares.back());
        m_spares.pop_back();
    } else {
        observed = std::make_unique<ObservedEntry>();
    }
    observed->entry = entry; // assignment keeps the spare's buffers
    observed->origin = origin;
    m_waiting.push_back(std::move(observed));
}

std::unique_ptr<ObservedEntry> ObservedStore::takeEntry(std::u16string_view address, std::u16string_view localFile)
{
    std::lock_guard guard(m_lock);
    for (std::size_t i = 0; i < m_waiting.size(); ++i) {
        const CacheEntry &entry = m_waiting[i]->entry;
        // The key plays no part in the match, so of several entries with the same address and
        // local file the one handed out first is taken.
        if (!sameText(address, entry.url) || !sameText(localFile, entry.localFileName))
            continue;
        // The ones before it were left out by the control's type selection.
        std::unique_ptr<ObservedEntry> found = std::move(m_waiting[i]);
        // With a match at index 2, entries 0 and 1 become spares and three slots are erased.
        // Without a match the queue stays untouched.
        for (std::size_t skipped = 0; skipped < i; ++skipped)
            m_spares.push_back(std::move(m_waiting[skipped]));
        m_waiting.erase(m_waiting.begin(), m_waiting.begin() + static_cast<std::ptrdiff_t>(i + 1));
        return found;
    }
    return nullptr;
}

void ObservedStore::recycle(std::unique_ptr<ObservedEntry> entry)
{
    if (!entry)
        return;
    std::lock_guard guard(m_lock);
    m_spares.push_back(std::move(entry));
}

std::string ObservedStore::rowKey(std::string_view url, std::string_view localFile, std::string_view key)
{
    std::string counted;
    // The separators keep "ab" + "c" apart from "a" + "bc". The address goes last, so even a NUL
    // inside it could not shift them.
    counted.reserve(localFile.size() + 1 + key.size() + 1 + url.size());
    // Neither a path nor a key holds a NUL.
    counted.append(localFile).append(1, '\0').append(key).append(1, '\0').append(url);
    return counted;
}

std::size_t ObservedStore::addressCount(
    const std::string &url, const std::string &localFile, const std::string &key) const
{
    std::lock_guard guard(m_lock);
    // Looked up with find, since operator[] would insert a zero count and cannot be used in a
    // const method.
    const auto it = m_addressCounts.find(rowKey(url, localFile, key));
    return it == m_addressCounts.end() ? 0 : it->second;
}

void ObservedStore::answered(const SourceOrigin *origin, std::span<const urlcache::ListedTarget> rows,
    std::span<const std::optional<DeleteOutcome>> answers)
{
    std::lock_guard guard(m_lock);
    // Answers pair with rows by index. They are appended, as several sources may answer for the
    // same row.
    for (std::size_t i = 0; i < rows.size() && i < answers.size(); ++i) {
        // A row the deletion did not reach has no answer, and nothing to tell.
        if (answers[i])
            m_rowAnswers[rowKey(rows[i].url, rows[i].localFileName, rows[i].key)].push_back({ origin, *answers[i] });
    }
}

std::vector<DeleteAnswer> ObservedStore::takeRowAnswers(
    std::string_view url, std::string_view localFile, std::string_view key)
{
    std::lock_guard guard(m_lock);
    // Extracting removes the row's answers under the lock and moves them out uncopied; asking
    // again for that row gives an empty vector.
    auto taken = m_rowAnswers.extract(rowKey(url, localFile, key));
    return taken.empty() ? std::vector<DeleteAnswer>() : std::move(taken.mapped());
}

} // namespace quillet::cli
