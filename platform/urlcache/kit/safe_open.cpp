/*
 * Turns a name into a read-only descriptor, or a path into the bytes of a whole file.
 * openRegularFile opens first and inspects the descriptor afterwards; readSmallFile takes
 * descriptor and size from openFileUnderRule, compares the size with its cap, and only then
 * allocates and reads. Both report failure as an empty result without a code, so the reason for a
 * refusal is told through logSkipped.
 */
#include "safe_open.h"

#include "file_io.h"
#include "link_rule.h"

#include <QtGlobal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quillet::urlcache {

namespace {

const char *kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return "a folder, not a file";
    if (S_ISFIFO(mode))
        return "a FIFO, not a file";
    if (S_ISSOCK(mode))
        return "a socket, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device, not a file";
    return "not a regular file";
}

} // namespace

void logSkipped(std::string_view path, std::string_view reason)
{
    // The views need not end in NUL, hence the explicit lengths, which printf-style formats take
    // as int.
    qWarning("quillet: left out %.*s: %.*s", static_cast<int>(path.size()), path.data(),
        static_cast<int>(reason.size()), reason.data());
}

UniqueFd openRegularFile(int folderFd, const char *name, FinalLink finalLink, struct stat *status)
{
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (finalLink == FinalLink::Refuse ? O_NOFOLLOW : 0);
    // O_NOATIME keeps the browser's own idea of when a file was last used (it
    // rebuilds its cache index from access times); only the owner may ask for it.
    int fd = ::openat(folderFd, name, flags | O_NOATIME);
    if (fd < 0 && errno == EPERM)
        fd = ::openat(folderFd, name, flags);
    if (fd < 0) {
        if (errno == ELOOP && finalLink == FinalLink::Refuse)
            logSkipped(name, "a symbolic link, never followed here");
        return {};
    }
    UniqueFd file(fd);
    struct stat st { };
    // Asks the descriptor, not the name, so the answer holds for the opened file even if the name
    // is replaced meanwhile.
    if (::fstat(fd, &st) != 0)
        return {};
    if (!S_ISREG(st.st_mode) || st.st_size < 0) {
        logSkipped(name, kindOf(st.st_mode));
        return {};
    }
    if (status != nullptr)
        *status = st;
    return file;
}

std::optional<std::string> readSmallFile(const HomeContext &home, const std::string &path, std::size_t maxSize)
{
    struct stat st { };
    const UniqueFd file = openFileUnderRule(home, path, &st);
    if (!file.isValid())
        return std::nullopt;
    // Exactly maxSize still passes: with the default cap, 4194304 bytes are accepted and 4194305
    // refused.
    if (static_cast<std::uint64_t>(st.st_size) > maxSize) {
        logSkipped(path, "larger than a file of its kind can be (" + std::to_string(st.st_size) + " bytes)");
        return std::nullopt;
    }
    std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
    if (!readFullyAt(file.get(), 0, std::span(reinterpret_cast<std::uint8_t *>(bytes.data()), bytes.size()))) {
        logSkipped(path, "could not be read whole");
        return std::nullopt;
    }
    return bytes;
}

} // namespace quillet::urlcache
