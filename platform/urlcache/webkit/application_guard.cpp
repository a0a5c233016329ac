#include "application_guard.h"

#include "../kit/open_file_holders.h"

namespace quillet::urlcache::webkit {

bool applicationRuns(const HomeContext &home, const std::vector<std::string> &folders)
{
    return heldOpenByOtherProcess(folders, home.owner());
}

} // namespace quillet::urlcache::webkit
