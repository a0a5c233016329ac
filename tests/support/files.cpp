/*
 * Reads and prepares files for tests. Kept test data is found below QUILLET_TEST_DATA, and a
 * missing one throws, whereas readFile gives an empty string for a missing file just as for an
 * empty one. The ownership helpers look up the user nobody on each call.
 */
#include "files.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace quillet::test_support {

namespace fs = std::filesystem;

void makeFolders(const std::string &path)
{
    QDir().mkpath(QString::fromStdString(path));
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string fixturePath(const std::string &relative)
{
    return std::string(QUILLET_TEST_DATA) + "/" + relative;
}

std::string readFixture(const std::string &relative)
{
    QFile file(QString::fromStdString(fixturePath(relative)));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + relative);
    return file.readAll().toStdString();
}

void giveToNobody(const std::string &path)
{
    const passwd *nobody = ::getpwnam("nobody");
    if (nobody == nullptr)
        throw std::runtime_error("fixture: no user nobody");
    // lchown changes a link itself, so nothing outside the tree changes owner through one.
    const auto give = [&](const fs::path &p) {
        if (::lchown(p.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
            throw std::runtime_error("fixture: chown " + p.string());
    };
    give(path);
    // symlink_status keeps a link to a folder from being walked, and the iterator does not follow
    // folder links by default either.
    if (fs::is_directory(fs::symlink_status(path))) {
        for (const fs::directory_entry &item : fs::recursive_directory_iterator(path))
            give(item.path());
    }
}

uid_t nobodyUid()
{
    const passwd *nobody = ::getpwnam("nobody");
    if (nobody == nullptr)
        throw std::runtime_error("fixture: no user nobody");
    return nobody->pw_uid;
}

} // namespace quillet::test_support
