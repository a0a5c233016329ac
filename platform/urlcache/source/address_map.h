#pragma once
// Where the entries of one cache folder are, by address, as the last walk or
// scan of the folder found them. A walk reads every entry's key anyway, so it
// leaves this map behind and a deletion then costs a look-up instead of
// reading every key again.
//
// The map is only a hint. A hit is verified by the caller (the file must
// still exist and its key must still name the address) before anything is
// deleted. A miss is trusted only while the folder is as the map saw it:
// adding, removing or renaming a file changes the folder's modification
// time, and a map built from a folder whose time had moved just before
// (within the file system's clock step) is not trusted for misses at all.

#include <urlcache/kit/clock.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

namespace quillet::urlcache {

// A folder's modification time in nanoseconds since 1970, or -1.
std::int64_t folderMtimeNs(int folderFd);

template <typename FileId> class AddressMap {
public:
    struct Item {
        std::uint64_t addressHash = 0;
        FileId file;
        bool removed = false; // deleted since; left in place so a deletion costs no reshuffle
    };

    // Collects the entries of one walk or scan.
    class Builder {
    public:
        void add(std::string_view address, const FileId &file) { m_items.push_back({ hashOf(address), file, false }); }

    private:
        friend class AddressMap;
        std::vector<Item> m_items;
    };

    // Replaces the map with what a complete walk or scan found. `folderMtimeNs`
    // is the folder's time read before the walk read the folder; `readAtNs`
    // when that was.
    void install(Builder &&built, std::int64_t folderMtimeNs, std::int64_t readAtNs)
    {
        std::vector<Item> items = std::move(built.m_items);
        std::sort(
            items.begin(), items.end(), [](const Item &a, const Item &b) { return a.addressHash < b.addressHash; });
        std::lock_guard guard(m_lock);
        m_items = std::move(items);
        m_folderMtimeNs = folderMtimeNs;
        m_trusted = folderMtimeNs >= 0 && readAtNs - folderMtimeNs > kFolderQuietNs;
        m_valid = true;
    }

    // The files that may hold `address`: an empty list is a certain miss.
    // Nothing when the map cannot answer (never built, or the folder changed).
    std::optional<std::vector<FileId>> lookup(std::string_view address, std::int64_t folderMtimeNowNs) const
    {
        std::lock_guard guard(m_lock);
        if (!m_valid || folderMtimeNowNs != m_folderMtimeNs)
            return std::nullopt;
        const std::uint64_t hash = hashOf(address);
        std::vector<FileId> files;
        for (auto it = firstOf(hash); it != m_items.end() && it->addressHash == hash; ++it) {
            if (!it->removed)
                files.push_back(it->file);
        }
        if (files.empty() && !m_trusted)
            return std::nullopt;
        return files;
    }

    // After this process deleted the files `files` of `address` from the
    // folder, whose time went from `mtimeBeforeNs` to `mtimeAfterNs`: the map
    // stays whole when it was whole before.
    void removed(std::string_view address, const std::vector<FileId> &files, std::int64_t mtimeBeforeNs,
        std::int64_t mtimeAfterNs)
    {
        std::lock_guard guard(m_lock);
        if (!m_valid || mtimeBeforeNs != m_folderMtimeNs) {
            m_valid = false;
            return;
        }
        const std::uint64_t hash = hashOf(address);
        for (auto it = firstOf(hash); it != m_items.end() && it->addressHash == hash; ++it) {
            if (std::find(files.begin(), files.end(), it->file) != files.end())
                it->removed = true;
        }
        m_folderMtimeNs = mtimeAfterNs;
    }

private:
    static std::uint64_t hashOf(std::string_view address) { return std::hash<std::string_view> {}(address); }
    auto firstOf(std::uint64_t hash) const
    {
        return std::lower_bound(m_items.begin(), m_items.end(), hash,
            [](const Item &item, std::uint64_t h) { return item.addressHash < h; });
    }
    auto firstOf(std::uint64_t hash)
    {
        return std::lower_bound(m_items.begin(), m_items.end(), hash,
            [](const Item &item, std::uint64_t h) { return item.addressHash < h; });
    }

    mutable std::mutex m_lock;
    std::vector<Item> m_items; // by address hash
    std::int64_t m_folderMtimeNs = -1;
    bool m_trusted = false;
    bool m_valid = false;
};

} // namespace quillet::urlcache
