#pragma once
// Opens the files of a browser store so that nothing planted in a home can
// hang or flood a walk: every open is non-blocking (a FIFO never waits for a
// writer), every descriptor is checked to be a regular file before a byte is
// read, and what is read whole has a cap. Whatever is skipped leaves a log line.

#include "home_context.h"
#include "unique_fd.h"

#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillet::urlcache {

enum class FinalLink {
    Refuse, // a link at the last step is not followed (entry files)
    Follow, // a link at the last step is followed; the link rule is checked by the caller
};

// Opens `name` relative to `folderFd` (or AT_FDCWD) read-only, without blocking
// and without following a link at its last step unless asked. Anything but a
// regular file is closed again and logged; `status` receives the file's
// status when it is given. The access time is left as it was where we may.
UniqueFd openRegularFile(
    int folderFd, const char *name, FinalLink finalLink = FinalLink::Refuse, struct stat *status = nullptr);

// Configuration files (`Local State`, `profiles.ini`) are a few kilobytes;
// anything past this is not one.
inline constexpr std::size_t kMaxConfigFileSize = std::size_t { 4 } * 1024 * 1024;

// The whole of a small regular file at `path` that passes the link rule of `home`, or
// nothing (logged) when it is missing, not a regular file, larger than
// `maxSize`, or behind a link to someone else's file.
std::optional<std::string> readSmallFile(
    const HomeContext &home, const std::string &path, std::size_t maxSize = kMaxConfigFileSize);

// One log line about a file or folder left out, and why.
void logSkipped(std::string_view path, std::string_view reason);

} // namespace quillet::urlcache
