#include "output_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quillet::urlcache {

namespace {

// Far below the 255 bytes of a name on Linux file systems, leaving room for
// " (12345)" and a suffix.
constexpr std::size_t kMaxStem = 120;
constexpr std::size_t kMaxExtension = 16;
constexpr int kMaxTries = 100000;

// Where the name's extension starts (its dot), or its length for none.
std::size_t extensionAt(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name.size() - dot > kMaxExtension)
        return name.size();
    return dot;
}

// Cuts `text` to at most `size` bytes without splitting a UTF-8 character.
std::string_view cutUtf8(std::string_view text, std::size_t size)
{
    if (text.size() <= size)
        return text;
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80)
        --size;
    return text.substr(0, size);
}

// Whether `text` starts with a character that changes how a name is shown
// without being seen: a bidirectional override or isolate, a direction mark
// or a zero-width character (U+061C, U+200B-U+200F, U+202A-U+202E,
// U+2060, U+2066-U+2069, U+FEFF). Its length in bytes, else 0.
std::size_t invisibleAt(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0U; };
    if (byte(0) == 0xD8 && byte(1) == 0x9C)
        return 2;
    if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
        return 3;
    if (byte(0) != 0xE2)
        return 0;
    const unsigned second = byte(1);
    const unsigned third = byte(2);
    const bool invisible = (second == 0x80 && ((third >= 0x8B && third <= 0x8F) || (third >= 0xAA && third <= 0xAE)))
        || (second == 0x81 && (third == 0xA0 || (third >= 0xA6 && third <= 0xA9)));
    return invisible ? 3 : 0;
}

std::string withNumber(std::string_view name, int number)
{
    if (number == 1)
        return std::string(name);
    const std::size_t at = extensionAt(name);
    return std::string(name.substr(0, at)) + " (" + std::to_string(number) + ")" + std::string(name.substr(at));
}

} // namespace

std::string contentFileName(std::string_view url, std::string_view suffix)
{
    std::string_view rest = url.substr(0, url.find_first_of("?#"));
    if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos)
        rest.remove_prefix(scheme + 3);
    const std::size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    const std::string_view path = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    std::string_view base = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
    if (base.empty())
        base = host;
    std::string name;
    name.reserve(base.size());
    for (std::size_t i = 0; i < base.size();) {
        if (const std::size_t skip = invisibleAt(base.substr(i)); skip > 0) {
            i += skip; // shown as nothing, yet it could make a name read as another
            continue;
        }
        const char c = base[i++];
        const auto byte = static_cast<unsigned char>(c);
        name += byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':' ? '_' : c;
    }
    if (name.empty())
        name = "content";
    if (name.front() == '.')
        name.front() = '_';
    const std::size_t at = extensionAt(name);
    std::string_view stem = cutUtf8(std::string_view(name).substr(0, at), kMaxStem);
    // A stem cut to nothing (bytes that are no whole character) would leave
    // the extension alone: a hidden file.
    if (stem.empty())
        stem = "content";
    return std::string(stem) + std::string(suffix) + name.substr(at);
}

namespace {

// Whether a link found at `name` in the open folder `folderFd` may be
// followed by `caller`: the rule the kernel applies to links in sticky
// world-writable folders, applied everywhere. The link must be the caller's
// (or the system's), and lie in a folder that no one else can change
// (only its owner, the caller or the system, writes it, or it is sticky).
// A link that another user planted, or could have swapped in, would let
// that user choose where the caller's files are written.
bool mayFollowLink(int folderFd, const std::string &name, uid_t caller, std::string &why)
{
    struct stat link { };
    struct stat folder { };
    if (::fstatat(folderFd, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 || ::fstat(folderFd, &folder) != 0)
        return false;
    if (link.st_uid != caller && link.st_uid != 0) {
        why = "is a symbolic link of another user";
        return false;
    }
    const bool othersWrite = (folder.st_uid != caller && folder.st_uid != 0)
        || ((folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (folder.st_mode & S_ISVTX) == 0);
    if (othersWrite) {
        why = "is a symbolic link in a folder another user can change";
        return false;
    }
    return true;
}

} // namespace

Result<OutputFolder, OutputFolderError> OutputFolder::open(const std::string &path, uid_t caller)
{
    if (path.empty())
        return Failure<OutputFolderError> { OutputFolderError::CannotOpen, "no folder was named" };
    // One name at a time from the start, each relative to the folder opened
    // before it: what is judged is what is entered, and missing folders are
    // made where the walk stands.
    UniqueFd current(::open(path.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!current.isValid())
        return Failure<OutputFolderError> { OutputFolderError::CannotOpen, std::strerror(errno) };
    std::string_view rest = path;
    std::string walked = path.front() == '/' ? "" : ".";
    while (current.isValid() && !rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string name(rest.substr(0, slash));
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (name.empty() || name == ".")
            continue;
        walked += '/' + name;
        const int flags = O_PATH | O_DIRECTORY | O_CLOEXEC;
        UniqueFd next(::openat(current.get(), name.c_str(), flags | O_NOFOLLOW));
        if (!next.isValid() && errno == ENOENT) {
            if (::mkdirat(current.get(), name.c_str(), 0777) != 0 && errno != EEXIST)
                return Failure<OutputFolderError> { OutputFolderError::CannotCreate,
                    walked + ": " + std::strerror(errno) };
            next = UniqueFd(::openat(current.get(), name.c_str(), flags | O_NOFOLLOW));
        }
        if (!next.isValid()) {
            struct stat st { };
            if (::fstatat(current.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                return Failure<OutputFolderError> { OutputFolderError::CannotOpen,
                    walked + ": " + std::strerror(errno) };
            if (!S_ISLNK(st.st_mode))
                return Failure<OutputFolderError> { OutputFolderError::NotAFolder, walked + " is not a folder" };
            std::string why;
            if (!mayFollowLink(current.get(), name, caller, why))
                return Failure<OutputFolderError> { OutputFolderError::LinkRefused, walked + ' ' + why };
            next = UniqueFd(::openat(current.get(), name.c_str(), flags));
            if (!next.isValid())
                return Failure<OutputFolderError> { errno == ENOTDIR ? OutputFolderError::NotAFolder
                                                                     : OutputFolderError::CannotOpen,
                    walked + ": " + std::strerror(errno) };
        }
        current = std::move(next);
    }
    // The folder itself, opened for what is made in it, from its opened path.
    UniqueFd fd(::openat(current.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isValid())
        return Failure<OutputFolderError> { OutputFolderError::CannotOpen, path + ": " + std::strerror(errno) };
    return OutputFolder(std::move(fd));
}

int OutputFolder::firstNumberFor(const std::string &wanted) const
{
    const auto found = m_lastNumbers.find(wanted);
    return found == m_lastNumbers.end() ? 1 : found->second;
}

void OutputFolder::numberTaken(const std::string &wanted, int number) const
{
    // Names taken once stay out of the map: most names are.
    if (number > 1)
        m_lastNumbers[wanted] = number;
}

UniqueFd OutputFolder::createFile(const std::string &name, std::string &chosen) const
{
    const int first = firstNumberFor(name);
    for (int number = first; number < first + kMaxTries; ++number) {
        const std::string candidate = withNumber(name, number);
        if (candidate.empty() || candidate == "." || candidate == ".." || candidate.find('/') != std::string::npos
            || candidate.find('\0') != std::string::npos)
            return {};
        UniqueFd fd(
            ::openat(m_fd.get(), candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (fd.isValid()) {
            numberTaken(name, number);
            chosen = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

UniqueFd OutputFolder::createWorkingFile(const std::string &name, std::string &temporary) const
{
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos
        || name.find('\0') != std::string::npos)
        return {};
    for (int number = 1; number < kMaxTries; ++number) {
        const std::string candidate
            = '.' + name + (number == 1 ? std::string() : '.' + std::to_string(number)) + ".quillet-part";
        UniqueFd fd(
            ::openat(m_fd.get(), candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (fd.isValid()) {
            temporary = candidate;
            return fd;
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

void OutputFolder::removeFile(const std::string &name) const
{
    ::unlinkat(m_fd.get(), name.c_str(), 0);
}

bool OutputFolder::renameFile(std::string &name, const std::string &wanted) const
{
    const int first = firstNumberFor(wanted);
    for (int number = first; number < first + kMaxTries; ++number) {
        const std::string candidate = withNumber(wanted, number);
        if (::renameat2(m_fd.get(), name.c_str(), m_fd.get(), candidate.c_str(), RENAME_NOREPLACE) == 0) {
            numberTaken(wanted, number);
            name = candidate;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool OutputFolder::replaceFile(const std::string &created, const std::string &name) const
{
    return ::renameat(m_fd.get(), created.c_str(), m_fd.get(), name.c_str()) == 0;
}

} // namespace quillet::urlcache
