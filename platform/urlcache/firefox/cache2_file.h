#pragma once
// Reads cache2 entry files from an open entries folder: only the tail that
// holds the metadata, never the body, and never through a symbolic link.
// One reader serves a whole walk, so its buffers are made once.

#include "cache2_entry.h"
#include <urlcache/kit/byte_source.h>

#include <QCryptographicHash>

#include <string>
#include <string_view>
#include <vector>

namespace quillet::urlcache::firefox {

class Cache2FileReader {
public:
    // The entry in file `name`, valid until the next read, or why there is
    // none: the file is not a regular file, cannot be read, or does not parse.
    Result<const Cache2Entry *, Cache2Error> read(int folderFd, const std::string &name);
    // The same from a file already open (or bytes in memory).
    Result<const Cache2Entry *, Cache2Error> readFrom(const ByteSource &file);

    // Whether `name` is the entry file name of `key`: its SHA-1 in uppercase hex.
    bool isFileNameOf(std::string_view name, std::string_view key);

private:
    std::vector<std::uint8_t> m_tail;
    std::vector<std::uint8_t> m_metadata;
    Cache2Entry m_entry;
    QCryptographicHash m_sha1 { QCryptographicHash::Sha1 };
};

// Whether `name` has the form of an entry file name: 40 uppercase hex digits.
bool isCache2FileName(std::string_view name);

} // namespace quillet::urlcache::firefox
