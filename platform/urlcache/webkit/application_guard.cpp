#include "application_guard.h"

#include "../open_file_holders.h"

#include <sys/stat.h>
#include <unistd.h>

namespace quillet::urlcache::webkit {

bool applicationRuns(const std::vector<std::string> &folders)
{
    // The processes to look at are those of the user who owns the folders.
    uid_t owner = ::getuid();
    for (const std::string &folder : folders) {
        struct stat st { };
        if (::stat(folder.c_str(), &st) == 0) {
            owner = st.st_uid;
            break;
        }
    }
    return heldOpenByOtherProcess(folders, owner);
}

} // namespace quillet::urlcache::webkit
