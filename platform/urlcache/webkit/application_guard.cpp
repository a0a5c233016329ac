/*
 * Answers whether an application runs by passing its folders to an open-file table made for the
 * home's owner.
 */
#include "application_guard.h"

#include <utility>

namespace quillet::urlcache::webkit {

ApplicationGuard::ApplicationGuard(const HomeContext &home, std::vector<std::string> folders)
    : m_folders(std::move(folders))
    , m_openFiles(home.owner())
{
}

bool ApplicationGuard::applicationRuns() const
{
    return m_openFiles.heldOpenByOtherProcess(m_folders);
}

} // namespace quillet::urlcache::webkit
