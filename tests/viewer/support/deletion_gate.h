#pragma once
// Holds a running batch deletion still between two of its transactions, so a
// test sees the window while the deletion is surely under way, whatever the
// speed of the machine. The store installed here is the home's real one: its
// sources are the discovered ones, over the real files, and each of them only
// passes its batch's progress through the gate on the way to the control.

#include <urlcache/source/cache_source.h>
#include <urlcache/store/url_cache_store.h>

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

namespace quillet::test_support {

// Stops the deleting thread before the first transaction that follows
// `pauseAt` answered rows, until open(). A deletion on the thread that made
// the gate (the windows' own) is not stopped, since nothing could open the
// gate again; it is told by deletedOnOwnThread().
class DeletionGate {
public:
    explicit DeletionGate(std::size_t pauseAt)
        : m_pauseAt(pauseAt)
    {
    }

    // On the deleting thread, before a transaction.
    void beforeTransaction(std::size_t answeredSinceLast)
    {
        std::unique_lock lock(m_lock);
        m_answered += answeredSinceLast;
        if (std::this_thread::get_id() == m_ownThread) {
            m_deletedOnOwnThread = true;
            return;
        }
        if (m_opened || m_answered < m_pauseAt)
            return;
        m_answeredAtPause = m_answered;
        m_paused = true;
        m_change.wait(lock, [this] { return m_opened; });
        m_paused = false;
    }

    // Whether the deleting thread waits at the gate now.
    bool paused() const
    {
        std::lock_guard lock(m_lock);
        return m_paused;
    }
    bool deletedOnOwnThread() const
    {
        std::lock_guard lock(m_lock);
        return m_deletedOnOwnThread;
    }
    // The rows answered, so committed, when the deletion reached the gate.
    std::size_t answeredAtPause() const
    {
        std::lock_guard lock(m_lock);
        return m_answeredAtPause;
    }
    // Lets the deletion go on, now and at every later transaction.
    void open()
    {
        {
            std::lock_guard lock(m_lock);
            m_opened = true;
        }
        m_change.notify_all();
    }

private:
    mutable std::mutex m_lock;
    std::condition_variable m_change;
    const std::size_t m_pauseAt;
    const std::thread::id m_ownThread = std::this_thread::get_id();
    std::size_t m_answered = 0;
    std::size_t m_answeredAtPause = 0;
    bool m_paused = false;
    bool m_opened = false;
    bool m_deletedOnOwnThread = false;
};

// A real source whose batch deletions pass through the gate.
class GatedSource final : public urlcache::CacheSource {
public:
    GatedSource(std::shared_ptr<urlcache::CacheSource> inner, std::shared_ptr<DeletionGate> gate)
        : m_inner(std::move(inner))
        , m_gate(std::move(gate))
    {
        setOrigin(m_inner->origin());
    }

    std::string description() const override { return m_inner->description(); }
    std::string identity() const override { return m_inner->identity(); }
    std::unique_ptr<urlcache::EntryCursor> openCursor() override { return m_inner->openCursor(); }
    bool holdsAddressKind(urlcache::AddressKind kind) const override { return m_inner->holdsAddressKind(kind); }
    urlcache::DeleteOutcome deleteEntries(std::string_view url) override { return m_inner->deleteEntries(url); }
    void endDeletionSeries() override { m_inner->endDeletionSeries(); }
    bool holdsLocalFile(std::string_view localFileName) const override
    {
        return m_inner->holdsLocalFile(localFileName);
    }
    urlcache::DeleteOutcome deleteListedEntry(
        std::string_view url, std::string_view localFileName, std::string_view key) override
    {
        return m_inner->deleteListedEntry(url, localFileName, key);
    }
    void deleteListedEntries(std::span<const urlcache::ListedTarget> targets, urlcache::BatchAnswers answers,
        urlcache::BatchProgress &progress) override
    {
        Gated gated(progress, *m_gate);
        m_inner->deleteListedEntries(targets, answers, gated);
    }
    std::optional<std::string> containerName(std::uint32_t id) const override { return m_inner->containerName(id); }
    urlcache::StoredResponseResult openStoredResponse(const std::string &localFileName, std::string_view url) override
    {
        return m_inner->openStoredResponse(localFileName, url);
    }

private:
    class Gated final : public urlcache::BatchProgress {
    public:
        Gated(urlcache::BatchProgress &inner, DeletionGate &gate)
            : m_inner(inner)
            , m_gate(gate)
        {
        }
        bool proceed(std::size_t answeredSinceLast) override
        {
            m_gate.beforeTransaction(answeredSinceLast);
            return m_inner.proceed(answeredSinceLast);
        }

    private:
        urlcache::BatchProgress &m_inner;
        DeletionGate &m_gate;
    };

    std::shared_ptr<urlcache::CacheSource> m_inner;
    std::shared_ptr<DeletionGate> m_gate;
};

// The current store with every source gated, for the life of the object.
class GatedStore final : public urlcache::UrlCacheStore {
public:
    explicit GatedStore(std::shared_ptr<DeletionGate> gate)
        : m_inner(urlcache::currentUrlCacheStore())
        , m_gate(std::move(gate))
    {
    }
    urlcache::SourceList sources() override { return gated(m_inner->sources()); }
    urlcache::SourceList sourcesForDeletion() override { return gated(m_inner->sourcesForDeletion()); }

private:
    urlcache::SourceList gated(const urlcache::SourceList &sources) const
    {
        urlcache::SourceList all;
        for (const auto &source : sources)
            all.push_back(std::make_shared<GatedSource>(source, m_gate));
        return all;
    }

    std::shared_ptr<urlcache::UrlCacheStore> m_inner;
    std::shared_ptr<DeletionGate> m_gate;
};

} // namespace quillet::test_support
