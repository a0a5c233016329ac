/*
 * Finds a process's locks by comparing text. locksHeldOn builds the device and inode id in the
 * form /proc/locks prints, keeps the lines with that id and owner, and parses their byte ranges;
 * coversByte then checks one offset against the resulting list.
 */
#include "posix_locks.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>

namespace quillet::test_support {

std::vector<HeldLock> locksHeldOn(const std::string &path, pid_t pid)
{
    std::vector<HeldLock> held;
    struct stat st { };
    if (::stat(path.c_str(), &st) != 0)
        return held;
    // The width applies to one insertion only and is set again for the minor number, while the
    // fill stays. Device 8:2 with inode 131084 gives "08:02:131084".
    std::ostringstream idText;
    idText << std::hex;
    idText.width(2);
    idText.fill('0');
    idText << major(st.st_dev) << ':';
    idText.width(2);
    idText << minor(st.st_dev) << ':' << std::dec << st.st_ino;
    const std::string fileId = idText.str();

    // "1: POSIX  ADVISORY  READ 1234 08:02:131084 128 128"; a waiter has "->" after the number.
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, owner, id, first, last;
        fields >> number >> kind;
        if (kind == "->" || kind != "POSIX")
            continue;
        fields >> mode >> access >> owner >> id >> first >> last;
        if (id != fileId || owner != std::to_string(pid))
            continue;
        // Both ends are inclusive, so "128 128" is a single byte. "EOF" becomes -1, which
        // coversByte takes as no upper end.
        held.push_back({ std::stoll(first), last == "EOF" ? -1 : std::stoll(last), access == "WRITE" });
    }
    return held;
}

bool coversByte(const std::vector<HeldLock> &locks, std::int64_t offset)
{
    for (const HeldLock &lock : locks) {
        if (lock.first <= offset && (lock.last < 0 || offset <= lock.last))
            return true;
    }
    return false;
}

} // namespace quillet::test_support
