#pragma once
// The store the command line installs under the control. It holds the
// sources of one home and watches what passes through them: the entries
// their cursors hand to the URL cache API while the control lists, and what
// each source answered to a deletion. The control's event carries only the
// seven texts; the command line pairs each event with the entry it was made
// from (the store hands entries over in the order the control raises them)
// to report the entry's raw values and the browser profile it came from.
// A deletion hands each source the rows it holds together; what each source
// answered for each row is kept by the row's texts, for the reasons told.

#include <urlcache/kit/home_context.h>
#include <urlcache/source/cache_source.h>
#include <urlcache/store/url_cache_store.h>

#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quillet::cli {

// Where a source's entries come from: the origin discovery gave the source,
// and the source's description for messages.
struct SourceOrigin {
    std::string description;
    urlcache::SourceOrigin parts; // unknown (no application) for a source made by hand
    const urlcache::CacheSource *source = nullptr; // the source itself, which names its containers

    static SourceOrigin of(const urlcache::CacheSource &source);
};

struct ObservedEntry {
    urlcache::CacheEntry entry; // as the source reported it, texts in UTF-8
    const SourceOrigin *origin = nullptr;
};

// What one source answered for one row of a deletion.
struct DeleteAnswer {
    const SourceOrigin *origin = nullptr;
    urlcache::DeleteOutcome outcome = urlcache::DeleteOutcome::NotFound;
};

class ObservedStore final : public urlcache::UrlCacheStore {
public:
    // The sources of `home`, found once: a run lists and deletes on the same ones.
    explicit ObservedStore(const urlcache::HomeContext &home);
    // Over given sources (fixtures and benchmarks).
    explicit ObservedStore(const urlcache::SourceList &sources);

    urlcache::SourceList sources() override { return m_sources; }

    // Whether entries handed out are kept for takeEntry (on at first).
    void keepEntries(bool on) { m_keepEntries = on; }
    // Keeps a count of every address the cursors hand out under each local
    // file and key, for deletion checks: how many entries one exact deletion reaches.
    void countAddresses(bool on) { m_countAddresses = on; }
    std::size_t addressCount(const std::string &url, const std::string &localFile, const std::string &key) const;

    // Takes the entries handed out so far up to the one whose address and
    // local file the control reported (UTF-16, as the event carries them).
    // Returns it, or null when none of the waiting entries is that one.
    std::unique_ptr<ObservedEntry> takeEntry(std::u16string_view address, std::u16string_view localFile);
    // Gives a taken entry back, so its text buffers serve a later one.
    void recycle(std::unique_ptr<ObservedEntry> entry);

    // What the sources answered for the row whose texts, as the sources were
    // given them, are `url`, `localFile` and `key` (one answer per source
    // that holds it); taken once.
    std::vector<DeleteAnswer> takeRowAnswers(std::string_view url, std::string_view localFile, std::string_view key);

    // Called by the watched sources.
    void handedOut(const urlcache::CacheEntry &entry, const SourceOrigin *origin);
    void answered(const SourceOrigin *origin, std::span<const urlcache::ListedTarget> rows,
        std::span<const std::optional<urlcache::DeleteOutcome>> answers);

private:
    static std::string rowKey(std::string_view url, std::string_view localFile, std::string_view key);
    void wrap(const urlcache::SourceList &sources);

    urlcache::SourceList m_sources;
    std::vector<std::unique_ptr<SourceOrigin>> m_origins;
    mutable std::mutex m_lock;
    std::deque<std::unique_ptr<ObservedEntry>> m_waiting;
    std::vector<std::unique_ptr<ObservedEntry>> m_spares; // reused, so their text buffers are kept
    std::unordered_map<std::string, std::vector<DeleteAnswer>> m_rowAnswers; // by local file, key and address
    bool m_keepEntries = true;
    bool m_countAddresses = false;
    std::unordered_map<std::string, std::size_t> m_addressCounts; // by local file, address and key
};

} // namespace quillet::cli
