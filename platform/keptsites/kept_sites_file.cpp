/*
 * Finds, loads and saves the user's list of sites to keep. Loading opens the path, accepts only a
 * regular file of bounded size, decodes it as UTF-8 and hands the text to KeptSites::fromText; a
 * failure on the way leaves the sites empty and the error set, so callers must ask isDamaged()
 * before relying on them. Saving fills a temporary file and renames it over the target last.
 * readWhole and saveList return an empty text for success.
 */
#include "kept_sites_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quillet::keptsites {

namespace {

// A list is a few lines; a larger file is something else in its place.
constexpr qint64 kLargestList = qint64 { 4 } * 1024 * 1024;

// Owns one descriptor and closes it when it goes out of scope, so the early returns below need no
// cleanup. Copying is off because two owners would close the same number twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;

    int get() const { return m_fd; }
    // Closes now and says whether the close went well (a write may fail only here).
    bool close()
    {
        // The member is cleared before closing, so the destructor does not close the number again,
        // by which time it could belong to another file.
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The whole file, or why it cannot be had.
QString readWhole(int fd, QByteArray &bytes)
{
    struct stat status { };
    if (::fstat(fd, &status) != 0)
        return systemError(errno);
    if (S_ISDIR(status.st_mode))
        return QStringLiteral("it is a folder");
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("it is not a regular file");
    // This check spares reading a file that is already too large; the one in the loop catches a
    // file that grows after fstat.
    if (status.st_size > kLargestList)
        return QStringLiteral("it is larger than 4 MB");
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return systemError(errno);
        }
        if (got == 0)
            return {};
        bytes.append(chunk, static_cast<qsizetype>(got));
        if (bytes.size() > kLargestList)
            return QStringLiteral("it is larger than 4 MB");
    }
}

// Goes on after a short write: if 10 bytes are offered and 4 are taken, the next call offers the
// other 6. On failure errno still holds the cause for the caller.
bool writeAll(int fd, const QByteArray &bytes)
{
    const char *next = bytes.constData();
    auto left = static_cast<std::size_t>(bytes.size());
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

QString defaultListPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // XDG's base-directory rules ignore a relative path here.
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/quillet/kept-sites");
}

LoadedList loadList(const QString &path, bool missingIsEmpty)
{
    LoadedList list;
    // Without blocking: a FIFO in the file's place must not hang the program.
    FileDescriptor file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        // Saved at once, because the lstat call below may change errno.
        const int error = errno;
        // Only a list that is not there at all is no list: a link to nowhere
        // was put there by someone who meant a list, which cannot be read.
        struct stat st { };
        const bool dangling = error == ENOENT && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
        if (error != ENOENT || !missingIsEmpty || dangling)
            list.error = dangling ? QStringLiteral("it is a link to nothing") : systemError(error);
        return list;
    }
    list.exists = true;
    QByteArray bytes;
    list.error = readWhole(file.get(), bytes);
    if (list.isDamaged())
        return list;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(bytes);
    // A zero byte is valid UTF-8, so the decoder lets it through and it has to be looked for
    // separately.
    if (decoder.hasError() || bytes.contains('\0')) {
        list.error = QStringLiteral("it is not UTF-8 text");
        return list;
    }
    list.sites = KeptSites::fromText(text, &list.problems);
    list.text = std::move(text);
    return list;
}

QString saveList(const QString &path, const QString &text)
{
    // Through a symbolic link the file it leads to is replaced, and the link stays.
    QString target = path;
    const QFileInfo link(path);
    // canonicalFilePath is empty when the link leads to nothing; the link's own target is then
    // used, and the file is made there.
    if (link.isSymLink())
        target = link.canonicalFilePath().isEmpty() ? link.symLinkTarget() : link.canonicalFilePath();
    const QByteArray nativeTarget = QFile::encodeName(target);

    const QString folder = QFileInfo(target).absolutePath();
    if (!QFileInfo::exists(folder)) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        // EEXIST is accepted because another process may have made the folder since the check.
        if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
            return QStringLiteral("the folder %1 cannot be made: %2").arg(folder, systemError(errno));
    }

    struct stat old { };
    const bool replacing = ::stat(nativeTarget.constData(), &old) == 0;
    if (replacing && !S_ISREG(old.st_mode))
        return QStringLiteral("%1 is not a regular file").arg(target);

    // The temporary file stays in the target's folder because rename cannot cross file systems.
    // mkostemp writes the chosen name into this array, which the later rename and unlink use.
    QByteArray temporaryName = nativeTarget + ".XXXXXX";
    FileDescriptor file(::mkostemp(temporaryName.data(), O_CLOEXEC));
    if (file.get() < 0)
        return QStringLiteral("no temporary file can be made beside %1: %2").arg(target, systemError(errno));

    QByteArray bytes = text.toUtf8();
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes.append('\n');
    QString problem;
    // The chain stops at the first step that fails. fsync comes before the rename so that the
    // list's name does not come to point at data not yet on disk. The mask 07777 leaves the file
    // type out of st_mode.
    if (!writeAll(file.get(), bytes) || ::fsync(file.get()) != 0)
        problem = QStringLiteral("it could not be written: %1").arg(systemError(errno));
    else if (::fchmod(file.get(), replacing ? (old.st_mode & 07777) : 0600) != 0)
        problem = QStringLiteral("its mode could not be kept: %1").arg(systemError(errno));
    else if (replacing && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
        && ::fchown(file.get(), old.st_uid, old.st_gid) != 0)
        problem = QStringLiteral("its owner could not be kept: %1").arg(systemError(errno));
    if (!file.close() && problem.isEmpty())
        problem = QStringLiteral("it could not be written: %1").arg(systemError(errno));
    if (problem.isEmpty() && ::rename(temporaryName.constData(), nativeTarget.constData()) != 0)
        problem = QStringLiteral("it could not replace the old list: %1").arg(systemError(errno));
    if (!problem.isEmpty()) {
        ::unlink(temporaryName.constData());
        return problem;
    }
    return {};
}

} // namespace quillet::keptsites
