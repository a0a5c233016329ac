/*
 * Reduces a folder tree to a map from path to a short text and compares such maps. treeDigest
 * chooses the text by the kind of entry, and unchangedAcross takes the digests of all roots before
 * and after a step and repeats the step when they differ.
 */
#include "tree_digest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace quillet::test_support {

namespace {

// Larger files are planted sparse giants; reading them would take minutes.
constexpr off_t kLargestRead = 16 * 1024 * 1024;

std::string fileDigest(const std::string &path)
{
    QFile file(QString::fromStdString(path));
    // A fixed text, so a file that stays unreadable compares equal in both digests while its
    // presence still shows.
    if (!file.open(QIODevice::ReadOnly))
        return "unreadable";
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex().toStdString();
}

} // namespace

std::map<std::string, std::string> treeDigest(const std::string &root)
{
    std::map<std::string, std::string> digests;
    QDirIterator it(QString::fromStdString(root), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const std::string path = info.filePath().toStdString();
        struct stat st { };
        // In a live application's store a file can vanish between the listing and this call; it is
        // then left out. lstat describes a link itself, not its target.
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISLNK(st.st_mode))
            digests[path] = "link:" + info.symLinkTarget().toStdString();
        else if (S_ISREG(st.st_mode) && st.st_size > kLargestRead)
            digests[path] = "large:" + std::to_string(st.st_size) + ':' + std::to_string(st.st_mtim.tv_nsec);
        else if (S_ISREG(st.st_mode))
            digests[path] = fileDigest(path);
        else
            digests[path] = S_ISDIR(st.st_mode) ? "dir" : "other:" + std::to_string(st.st_mode);
    }
    return digests;
}

bool unchangedAcross(const std::vector<std::string> &roots, const std::function<void()> &step, int attempts)
{
    const auto digests = [&roots] {
        std::vector<std::map<std::string, std::string>> all;
        for (const std::string &root : roots)
            all.push_back(treeDigest(root));
        return all;
    };
    // The digest is taken anew for each attempt, so changes from an earlier attempt do not count
    // against the next. The step may run several times and has to bear that; with no attempts it
    // never runs and the result is false.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const auto before = digests();
        step();
        if (digests() == before)
            return true;
    }
    return false;
}

} // namespace quillet::test_support
