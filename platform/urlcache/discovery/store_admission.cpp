/*
 * Turns candidate paths into real paths under the link rule and remembers the ones already
 * admitted, so that several spellings of one folder give one store. An empty string means refusal
 * and is never recorded.
 */
#include "store_admission.h"

#include <urlcache/kit/link_rule.h>
#include <urlcache/kit/paths.h>

#include <sys/stat.h>

#include <utility>

namespace quillet::urlcache {

StoreAdmission::StoreAdmission(HomeContext home)
    : m_walk(std::move(home))
{
}

std::string StoreAdmission::allowed(const std::string &path) const
{
    std::string real = m_walk.realPathIfFollowed(path);
    // The root of the file system is never a store, whoever owns it.
    return real == "/" ? std::string() : real;
}

std::string StoreAdmission::admit(const std::string &path)
{
    std::string real = allowed(path);
    return admitReal(real) ? real : std::string();
}

bool StoreAdmission::admitReal(const std::string &real)
{
    // The empty test comes first to keep refusals out of the set. insert() reports false for a
    // path it already holds, so a second call with the same real path returns false.
    return !real.empty() && m_admitted.insert(real).second;
}

std::string StoreAdmission::allowedFileIn(const std::string &realFolder, const std::string &relative) const
{
    std::string real = m_walk.realPathBelow(realFolder, relative);
    return isRegularFilePath(real) ? real : std::string();
}

std::string StoreAdmission::allowedOrAbsent(const std::string &path) const
{
    struct stat st { };
    return ::stat(path.c_str(), &st) != 0 ? path : allowed(path);
}

bool StoreAdmission::wasAdmittedReal(const std::string &real) const
{
    return m_admitted.count(real) != 0;
}

} // namespace quillet::urlcache
