#pragma once
// Reads one cache2 entry file from an open entries folder: only the tail that
// holds the metadata, never the body, and never through a symbolic link.

#include "cache2_entry.h"

#include <optional>
#include <string>

namespace quillet::urlcache::firefox {

// The parsed entry, or nothing when the file is not a regular file, cannot be
// read, or does not parse (the reason in `error` when it was read).
std::optional<Cache2Entry> readCache2File(int folderFd, const std::string &name, Cache2Error &error);

// Whether `name` has the form of an entry file name: 40 uppercase hex digits.
bool isCache2FileName(std::string_view name);

// The entry file name of `key`: its SHA-1 in uppercase hex.
std::string cache2FileNameOf(std::string_view key);

} // namespace quillet::urlcache::firefox
