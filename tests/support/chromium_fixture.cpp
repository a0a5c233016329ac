/*
 * Lays out a profile's folders on construction, with a minimal Preferences and cache index file,
 * and lets tests add content afterwards. Cache entries go into the cache folder under names hashed
 * from their keys, while Local State and the lock sit one level above the profile. The index is
 * written only from the records passed in, so adding an entry does not list it there.
 */
#include "chromium_fixture.h"

#include <urlcache/chromium/cache_key.h>

#include <unistd.h>

#include <stdexcept>

namespace quillet::test_support {

ChromiumProfileFixture::ChromiumProfileFixture(
    std::string configHome, std::string cacheHome, std::string browser, std::string profile)
    : m_userDataDir(configHome + '/' + browser)
    , m_profileDir(m_userDataDir + '/' + profile)
    , m_cacheDir(cacheHome + '/' + browser + '/' + profile + "/Cache/Cache_Data")
{
    makeFolders(m_profileDir);
    makeFolders(m_cacheDir + "/index-dir");
    writer::writeFile(m_profileDir + "/Preferences", "{}");
    writer::writeFile(m_cacheDir + "/index", writer::fakeIndexFile());
}

std::string ChromiumProfileFixture::addCacheEntry(const CachedResponse &response)
{
    const std::uint64_t hash = urlcache::chromium::entryHashOfKey(response.key);
    const std::string stream0 = writer::responseInfoPickle(
        response.responseTime1601 - 2000, response.responseTime1601, writer::storedHeaders(response.headerLines));
    const std::string path = m_cacheDir + '/' + urlcache::chromium::entryFileName(hash, '0');
    writer::writeFile(path, writer::simpleEntryFile(response.key, response.body, stream0));
    // The sparse file shares the key's hash with the main one and differs only in the suffix,
    // which is how the two belong together.
    if (!response.sparse.empty())
        writer::writeFile(m_cacheDir + '/' + urlcache::chromium::entryFileName(hash, 's'),
            writer::simpleSparseFile(response.key, response.sparse));
    return path;
}

void ChromiumProfileFixture::writeIndex(const std::vector<writer::IndexRecord> &records)
{
    writer::writeFile(m_cacheDir + "/index-dir/the-real-index", writer::simpleIndexFile(records, kFixtureTime1601));
}

void ChromiumProfileFixture::writeLocalState(const std::vector<std::string> &profileNames)
{
    std::string cache;
    // The names Default and Work give "Default": {"name": "x"}, "Work": {"name": "x"}. Names are
    // not escaped, so they must hold no quotes or backslashes.
    for (const std::string &name : profileNames)
        cache += (cache.empty() ? "\"" : ", \"") + name + "\": {\"name\": \"x\"}";
    writer::writeFile(m_userDataDir + "/Local State", "{\"profile\": {\"info_cache\": {" + cache + "}}}");
}

void ChromiumProfileFixture::writeLock(const std::string &host, long pid)
{
    // symlink fails on an existing name, so an older lock goes first; finding none is fine. The
    // link's target is mere text, such as box-42, and need not exist as a file.
    const std::string lock = m_userDataDir + "/SingletonLock";
    ::unlink(lock.c_str());
    const std::string target = host + '-' + std::to_string(pid);
    if (::symlink(target.c_str(), lock.c_str()) != 0)
        throw std::runtime_error("cannot write SingletonLock");
}

} // namespace quillet::test_support
