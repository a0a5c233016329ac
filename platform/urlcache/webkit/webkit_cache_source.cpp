#include "webkit_cache_source.h"

#include "network_cache_record.h"
#include "network_cache_response.h"
#include <urlcache/kit/folder_entries.h>
#include <urlcache/kit/http_response_head.h>
#include <urlcache/kit/safe_delete.h>
#include <urlcache/source/address_escape.h>
#include <urlcache/source/entry_types.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <array>
#include <charconv>

namespace quillet::urlcache::webkit {

namespace {

constexpr std::string_view kVersionPrefix = "Version ";
// Only this record type holds HTTP responses; "SubResources" records list
// what a page loaded, for speculative loading.
constexpr std::string_view kResourceType = "Resource";
constexpr std::string_view kBlobSuffix = "-blob";
// Opening a stored response reads this much with one system call: a whole typical record.
constexpr std::size_t kReadAhead = 8192;
// A listing or a deletion needs a record's metadata and response header only,
// which lie in the first page of nearly every record; a body inline after
// them is not copied out of the page cache.
constexpr std::size_t kHeadRead = 4096;
// A record's file name: the key hash in hex.
constexpr std::size_t kNameLength = 40;

bool isHexName(std::string_view name)
{
    if (name.size() != kNameLength)
        return false;
    // Every character is looked at without an early exit: the loop then runs
    // as a few vector compares, and it runs once for every file of a cache.
    bool hex = true;
    for (const char c : name) {
        const auto code = static_cast<unsigned char>(c);
        hex &= static_cast<unsigned char>(code - '0') < 10 || static_cast<unsigned char>(code - 'A') < 6;
    }
    return hex;
}

// The version of a "Version N" folder this reader knows; 0 for any other name.
std::uint32_t knownVersion(std::string_view name)
{
    if (!name.starts_with(kVersionPrefix))
        return 0;
    const std::string_view digits = name.substr(kVersionPrefix.size());
    std::uint32_t version = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), version);
    if (error != std::errc() || end != digits.data() + digits.size())
        return 0;
    return version >= kOldestCacheVersion && version <= kNewestCacheVersion ? version : 0;
}

// One Resource folder of one partition.
struct ResourceFolder {
    std::string path;
    std::string versionDir;
    std::string partitionName;
    std::uint32_t version = 0;
    SafeFolder folder;
};

// Kept in place rather than on the heap: a cache holds tens of thousands.
struct RecordFile {
    std::uint32_t folder = 0; // index into the resource folders
    std::array<char, kNameLength + 1> name {};

    std::string_view nameView() const { return std::string_view(name.data(), kNameLength); }
};

// Every record file of every known version, listed once when a walk or a
// deletion starts.
class RecordFiles {
public:
    RecordFiles(const HomeContext &home, const std::string &cacheDir)
        : m_home(home)
    {
        const SafeFolder cache(m_home, cacheDir);
        if (!cache.isOpen())
            return;
        forEachFolderEntry(cache.descriptor(), [&](std::string_view name, bool isFolder) {
            if (const std::uint32_t version = knownVersion(name); isFolder && version != 0)
                addVersion(cacheDir + '/' + std::string(name), version);
        });
    }

    const std::vector<ResourceFolder> &folders() const { return m_folders; }
    const std::vector<RecordFile> &files() const { return m_files; }

private:
    void addVersion(const std::string &versionDir, std::uint32_t version)
    {
        const std::string recordsDir = versionDir + "/Records";
        const SafeFolder records(m_home, recordsDir);
        if (!records.isOpen())
            return;
        std::vector<std::string> partitions;
        forEachFolderEntry(records.descriptor(), [&](std::string_view name, bool isFolder) {
            if (isFolder && isHexName(name))
                partitions.emplace_back(name);
        });
        for (const std::string &partition : partitions) {
            const std::string path = recordsDir + '/' + partition + '/' + std::string(kResourceType);
            ResourceFolder resource { path, versionDir, partition, version, SafeFolder(m_home, path) };
            if (!resource.folder.isOpen())
                continue;
            const auto index = static_cast<std::uint32_t>(m_folders.size());
            forEachFolderEntry(resource.folder.descriptor(), [&](std::string_view name, bool isFolder) {
                if (!isFolder && isHexName(name)) {
                    RecordFile &file = m_files.emplace_back();
                    file.folder = index;
                    name.copy(file.name.data(), kNameLength);
                }
            });
            m_folders.push_back(std::move(resource));
        }
    }

    HomeContext m_home;
    std::vector<ResourceFolder> m_folders;
    std::vector<RecordFile> m_files;
};

// Reads one record file; false when it is not a response record WebKit
// would serve from where it lies. `buffer` takes the file's first bytes.
bool readRecord(const ResourceFolder &folder, const RecordFile &recordFile, std::span<std::uint8_t> buffer,
    NetworkCacheRecord &record, std::vector<std::uint8_t> &scratch, std::int64_t *modifyTimeNs)
{
    const FileByteSource file(folder.folder.descriptor(), recordFile.name.data(), buffer);
    if (!file.isOpen())
        return false;
    if (!readNetworkCacheRecord(file, record, scratch, HeadLines::Times))
        return false;
    // WebKit finds a record only under the hashes of its key, in the folder of
    // its own version: a file anywhere else is one it never serves.
    if (record.version != folder.version || record.type != kResourceType || record.identifier.empty()
        || !isHexNameOf(recordFile.nameView(), record.keyHash)
        || !isHexNameOf(folder.partitionName, record.partitionHash))
        return false;
    if (modifyTimeNs != nullptr)
        *modifyTimeNs = file.modifyTimeNs();
    return true;
}

void fillCacheEntry(const NetworkCacheRecord &record, const ResourceFolder &folder, std::string_view name,
    std::int64_t modifyTimeNs, CacheEntry &entry)
{
    // The one address codec of every engine: a key holding a NUL or bytes that
    // are not UTF-8 is listed escaped, so it names this record and no other.
    entry.url.clear();
    appendEscapedAddress(record.identifier, entry.url);
    entry.localFileName.assign(folder.path).append(1, '/').append(name);
    // A range of a resource is kept as a record of its own under the same URL.
    entry.type = plat::NORMAL_CACHE_ENTRY | (record.hasRange ? plat::SPARSE_CACHE_ENTRY : 0u);
    // Inline or in the -blob file, the body is exactly this long: WebKit
    // checks the body's hash before it serves it.
    entry.size = record.bodySize;
    const std::int64_t stored = record.timeStampMicros();
    entry.lastSync = fileTimeFromUnixMicros(stored);
    // WebKit moves a record file's modification time forward when it serves
    // the record (at most once an hour), so that eviction spares it.
    entry.lastAccess = fileTimeFromUnixMicros(modifyTimeNs / 1000);
    entry.lastModified = 0;
    entry.expires = 0;
    if (!record.responseHead.empty()) {
        const HttpResponseHead::Times times = HttpResponseHead::timesOf(record.responseHead, stored);
        if (times.lastModified)
            entry.lastModified = fileTimeFromUnixSeconds(*times.lastModified);
        if (times.expiry && stored > 0)
            entry.expires = fileTimeFromUnixMicros(*times.expiry);
    }
}

class CacheCursor final : public EntryCursor {
public:
    CacheCursor(const HomeContext &home, const std::string &cacheDir)
        : m_records(home, cacheDir)
    {
    }

    bool next(CacheEntry &entry) override
    {
        const auto &files = m_records.files();
        while (m_next < files.size()) {
            const RecordFile &file = files[m_next++];
            const ResourceFolder &folder = m_records.folders()[file.folder];
            std::int64_t modified = 0;
            if (readRecord(folder, file, m_buffer, m_record, m_scratch, &modified)) {
                fillCacheEntry(m_record, folder, file.nameView(), modified, entry);
                return true;
            }
        }
        return false;
    }

private:
    RecordFiles m_records;
    std::size_t m_next = 0;
    std::array<std::uint8_t, kHeadRead> m_buffer {};
    std::vector<std::uint8_t> m_scratch;
    NetworkCacheRecord m_record;
};

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

enum class Removal { Whole, Nothing, Part };

// Removes one record's body link, then the shared body when no other record
// links to it any more, and the record itself last: the record is what lists
// the entry, so one that cannot all go stays listed and can be deleted again.
// Stops at the first file that does not go.
Removal removeRecord(
    const HomeContext &home, const ResourceFolder &folder, std::string_view name, const NetworkCacheRecord &record)
{
    const auto gone = [](SafeDeleteResult result) {
        return result == SafeDeleteResult::Deleted || result == SafeDeleteResult::NotFound;
    };
    const auto removeRecordFile = [&](bool changedBefore) {
        if (gone(folder.folder.removeFile(name)))
            return Removal::Whole;
        return changedBefore ? Removal::Part : Removal::Nothing;
    };
    if (record.isBodyInline)
        return removeRecordFile(false);
    const std::string link = std::string(name) + std::string(kBlobSuffix);
    struct stat linked { };
    // WebKit makes the body link a hard link; anything else there is not its
    // body and stays.
    const bool hasLink = ::fstatat(folder.folder.descriptor(), link.c_str(), &linked, AT_SYMLINK_NOFOLLOW) == 0;
    if (hasLink && !S_ISREG(linked.st_mode))
        return removeRecordFile(false);
    if (hasLink && !gone(folder.folder.removeFile(link)))
        return Removal::Nothing;
    // Each record using the body holds one more link to it: a body of one
    // link is used by none (also when an earlier deletion took this record's
    // link but could not take the body).
    const SafeFolder blobs(home, folder.versionDir + "/Blobs");
    const std::string body = hexName(record.bodyHash);
    struct stat shared { };
    if (blobs.isOpen() && ::fstatat(blobs.descriptor(), body.c_str(), &shared, AT_SYMLINK_NOFOLLOW) == 0
        && S_ISREG(shared.st_mode) && (!hasLink || sameFile(shared, linked)) && shared.st_nlink == 1
        && !gone(blobs.removeFile(body)))
        return hasLink ? Removal::Part : Removal::Nothing;
    return removeRecordFile(hasLink);
}

} // namespace

WebKitCacheSource::WebKitCacheSource(
    const HomeContext &home, std::string cacheDir, std::vector<std::string> applicationFolders, std::string description)
    : FolderCacheSource(home, std::move(cacheDir), std::move(description))
    , m_application(home, std::move(applicationFolders))
{
}

std::unique_ptr<EntryCursor> WebKitCacheSource::openCursor()
{
    return std::make_unique<CacheCursor>(home(), cacheDir());
}

DeleteOutcome WebKitCacheSource::deleteEntries(std::string_view url)
{
    const std::optional<std::string> key = unescapeAddress(url);
    if (!key)
        return DeleteOutcome::NotFound;
    const RecordFiles records(home(), cacheDir());
    struct Match {
        const RecordFile *file;
        NetworkCacheRecord record;
    };
    std::vector<Match> matches;
    std::array<std::uint8_t, kHeadRead> buffer {};
    std::vector<std::uint8_t> scratch;
    NetworkCacheRecord record;
    for (const RecordFile &file : records.files()) {
        if (readRecord(records.folders()[file.folder], file, buffer, record, scratch, nullptr)
            && record.identifier == *key)
            matches.push_back({ &file, record });
    }
    if (matches.empty())
        return DeleteOutcome::NotFound;
    if (m_application.applicationRuns())
        return DeleteOutcome::InUse;

    bool failed = false;
    bool changed = false;
    for (const Match &match : matches) {
        const ResourceFolder &folder = records.folders()[match.file->folder];
        const Removal removal = removeRecord(home(), folder, match.file->nameView(), match.record);
        failed = failed || removal != Removal::Whole;
        changed = changed || removal != Removal::Nothing;
    }
    if (!failed)
        return DeleteOutcome::Deleted;
    return changed ? DeleteOutcome::PartlyDeleted : DeleteOutcome::Failed;
}

namespace {

// Where a record file lies: `Version N/Records/<partition>/Resource/<name>`
// below the cache folder; false for any other path.
bool splitRecordPath(std::string_view rest, std::uint32_t &version, std::string_view &partition, std::string_view &name)
{
    std::array<std::string_view, 5> parts {};
    for (std::string_view &part : parts) {
        const std::size_t slash = rest.find('/');
        part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
    }
    if (!rest.empty())
        return false;
    version = knownVersion(parts[0]);
    partition = parts[2];
    name = parts[4];
    return version != 0 && parts[1] == "Records" && isHexName(partition) && parts[3] == kResourceType
        && isHexName(name);
}

Failure<StoredResponseError> unreadable(std::string message)
{
    return { StoredResponseError::Unreadable, std::move(message) };
}

} // namespace

DeleteOutcome WebKitCacheSource::deleteListedEntry(
    std::string_view url, std::string_view localFileName, std::string_view /*key*/)
{
    if (!holdsLocalFile(localFileName))
        return DeleteOutcome::NotFound;
    const std::optional<std::string> key = unescapeAddress(url);
    if (!key)
        return DeleteOutcome::NotFound;
    const std::string_view rest = localFileName.substr(cacheDir().size() + 1);
    std::uint32_t version = 0;
    std::string_view partition, name;
    if (!splitRecordPath(rest, version, partition, name))
        return DeleteOutcome::NotFound;
    // The record's own folder, read as a walk reads it: the file must still
    // be a response record of that address where WebKit would look for it.
    const std::string path(localFileName.substr(0, localFileName.size() - name.size() - 1));
    ResourceFolder folder { path, cacheDir() + '/' + std::string(rest.substr(0, rest.find('/'))),
        std::string(partition), version, SafeFolder(home(), path) };
    if (!folder.folder.isOpen())
        return DeleteOutcome::NotFound;
    RecordFile file;
    name.copy(file.name.data(), kNameLength);
    std::array<std::uint8_t, kHeadRead> buffer {};
    std::vector<std::uint8_t> scratch;
    NetworkCacheRecord record;
    if (!readRecord(folder, file, buffer, record, scratch, nullptr) || record.identifier != *key)
        return DeleteOutcome::NotFound;
    if (m_application.applicationRuns())
        return DeleteOutcome::InUse;
    switch (removeRecord(home(), folder, name, record)) {
    case Removal::Whole:
        return DeleteOutcome::Deleted;
    case Removal::Part:
        return DeleteOutcome::PartlyDeleted;
    case Removal::Nothing:
        break;
    }
    return DeleteOutcome::Failed;
}

StoredResponseResult WebKitCacheSource::openStoredResponse(const std::string &localFileName, std::string_view url)
{
    if (!localFileName.starts_with(cacheDir() + '/'))
        return StoredResponseError::NotHere;
    std::uint32_t version = 0;
    std::string_view partition, name;
    if (!splitRecordPath(std::string_view(localFileName).substr(cacheDir().size() + 1), version, partition, name))
        return StoredResponseError::NotHere;
    const std::string folderPath = localFileName.substr(0, localFileName.size() - name.size() - 1);
    const SafeFolder folder(home(), folderPath);
    if (!folder.isOpen())
        return unreadable("the record's folder cannot be opened");
    const std::string fileName(name);
    auto file = std::make_unique<FileByteSource>(folder.descriptor(), fileName.c_str(), kReadAhead);
    if (!file->isOpen())
        return unreadable("the record file cannot be opened");
    NetworkCacheRecord record;
    std::vector<std::uint8_t> scratch;
    Result<RecordResponse, RecordError> read = readRecordResponse(*file, record, scratch);
    if (!read)
        return unreadable(read.failure().kind == RecordError::HeadTooLarge
                ? "the record file is damaged: its response head is larger than 256 KiB"
                : "the record file is damaged");
    if (record.version != version || record.type != kResourceType || record.identifier != url
        || !isHexNameOf(name, record.keyHash) || !isHexNameOf(partition, record.partitionHash))
        return unreadable("the record file holds another address now");

    StoredResponse response;
    response.topLevelSite = record.partition;
    response.head = std::move(read->layout.head);
    response.pieces = std::move(read->layout.pieces);
    response.decodedByBrowser = true;
    if (read->bodyInBlob && read->bodySize > 0) {
        auto blob = std::make_unique<FileByteSource>(
            folder.descriptor(), (fileName + std::string(kBlobSuffix)).c_str(), 4096);
        if (!blob->isOpen())
            return unreadable("the record's body file cannot be opened");
        if (blob->size() != read->bodySize)
            return unreadable("the record's body file is not as long as the record says");
        response.bodyFile = std::move(blob);
    } else {
        response.bodyFile = std::move(file);
    }
    return response;
}

} // namespace quillet::urlcache::webkit
