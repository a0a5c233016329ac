#pragma once
// The Find window over a real main window, whose real control lists a small
// store held in memory behind the real URL cache API. The store records every
// listing (with the pointer shown at the time) and every deletion.

#include "cache_list_model.h"
#include "frmFind.h"
#include "frmMain.h"
#include "report_list_view.h"
#include "simple_status_bar.h"

#include <urlcache/api/url_cache_api.h>
#include <urlcache/source/cache_entry.h>
#include <urlcache/source/memory_source.h>
#include <urlcache/store/url_cache_store.h>

#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace findtest {

using quillet::urlcache::CacheEntry;

class RecordingSource final : public quillet::urlcache::CacheSource {
public:
    explicit RecordingSource(std::vector<CacheEntry> entries)
        : m_memory(std::move(entries))
    {
    }

    std::string description() const override { return "recording"; }
    std::unique_ptr<quillet::urlcache::EntryCursor> openCursor() override
    {
        const QCursor *pointer = QGuiApplication::overrideCursor();
        pointerAtListing.push_back(pointer != nullptr ? pointer->shape() : Qt::ArrowCursor);
        if (onListing)
            onListing();
        return m_memory.openCursor();
    }
    quillet::urlcache::DeleteOutcome deleteEntries(std::string_view url) override
    {
        deleted.emplace_back(url);
        return m_memory.deleteEntries(url);
    }
    bool holdsLocalFile(std::string_view localFileName) const override
    {
        return m_memory.holdsLocalFile(localFileName);
    }
    quillet::urlcache::DeleteOutcome deleteListedEntry(
        std::string_view url, std::string_view localFileName, std::string_view key) override
    {
        deleted.emplace_back(url);
        return m_memory.deleteListedEntry(url, localFileName, key);
    }

    std::vector<Qt::CursorShape> pointerAtListing; // ArrowCursor when no override was set
    std::vector<std::string> deleted;
    std::function<void()> onListing;

private:
    quillet::urlcache::MemorySource m_memory;
};

// Installs a store of one recording source for the life of the object.
class Store {
public:
    explicit Store(std::vector<CacheEntry> entries)
        : source(std::make_shared<RecordingSource>(std::move(entries)))
        , m_previous(quillet::urlcache::installUrlCacheStore(
              std::make_shared<quillet::urlcache::FixedStore>(quillet::urlcache::SourceList { source })))
    {
    }
    ~Store() { quillet::urlcache::installUrlCacheStore(m_previous); }
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    std::shared_ptr<RecordingSource> source;

private:
    std::shared_ptr<quillet::urlcache::UrlCacheStore> m_previous;
};

// 2004-06-15 12:00:00 UTC: noon keeps the local date the same in every time zone.
inline constexpr std::uint64_t kJune2004 = quillet::urlcache::fileTimeFromUnixSeconds(1087300800);

inline CacheEntry cookie(const std::string &name, const std::string &url, std::uint64_t size = 10)
{
    CacheEntry entry;
    entry.url = url;
    entry.localFileName = "C:\\Users\\me\\Cookies\\" + name;
    entry.type = plat::COOKIE_CACHE_ENTRY | plat::NORMAL_CACHE_ENTRY;
    entry.size = size;
    entry.lastModified = kJune2004;
    entry.lastAccess = kJune2004;
    return entry;
}

// The main window listing `entries`, and a Find window over it shown
// without a modal loop of its own, so a test drives it step by step.
struct FindFixture {
    explicit FindFixture(std::vector<CacheEntry> entries)
        : store(std::move(entries))
    {
        main.GetCache();
        main.show();
        find = std::make_unique<quillet::viewer::frmFind>(main.Nimbrel1(), &main);
        find->setCacheLVW(main.lvwCache());
        find->setDeletionProgress(&main.deletionProgress());
        find->show();
    }

    Store store;
    quillet::viewer::frmMain main;
    std::unique_ptr<quillet::viewer::frmFind> find;
};

// A column of the results, top to bottom.
inline QStringList resultColumn(const quillet::viewer::frmFind &find, int column)
{
    QStringList texts;
    for (int row = 0; row < find.results()->rowCount(); ++row)
        texts << find.results()->text(row, column);
    return texts;
}

// Types the search text, sets the boxes and clicks Find; returns when the search has ended.
inline void search(
    quillet::viewer::frmFind &find, const QString &text, bool matchWholeString = false, bool caseSensitive = false)
{
    find.txtSearchString()->setText(text);
    find.chkMatchWholeString()->setChecked(matchWholeString);
    find.chkCaseSensitive()->setChecked(caseSensitive);
    QTest::mouseClick(find.cmdFind(), Qt::LeftButton);
}

inline void selectRows(quillet::viewer::frmFind &find, std::initializer_list<int> rows)
{
    for (const int row : rows)
        find.lvwResults()->selectionModel()->select(
            find.results()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

} // namespace findtest
