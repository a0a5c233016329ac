#pragma once
// The disk cache of one WebKitGTK application (`<base cache>/WebKitCache`):
// one entry per response record of storage versions 16 and 17.

#include "application_guard.h"
#include <urlcache/kit/home_context.h>
#include <urlcache/source/folder_cache_source.h>

#include <string>
#include <vector>

namespace quillet::urlcache::webkit {

class WebKitCacheSource final : public FolderCacheSource {
public:
    // `cacheDir` is the WebKitCache folder; `applicationFolders` are the
    // application's folders, whose open files show that it runs.
    WebKitCacheSource(const HomeContext &home, std::string cacheDir, std::vector<std::string> applicationFolders,
        std::string description);

    std::unique_ptr<EntryCursor> openCursor() override;
    // Deletes the records with that address, their body links and any shared
    // body no other record links to; refused while the application runs.
    DeleteOutcome deleteEntries(std::string_view url) override;
    // Deletes the one record file of a listed row (with its body link, and
    // its shared body when no other record links to it), after reading it
    // again to be sure it still holds that address.
    // Its record file alone tells the entry: it lists no keys.
    DeleteOutcome deleteListedEntry(
        std::string_view url, std::string_view localFileName, std::string_view key) override;
    // The response of a record file under this cache's Records folders.
    StoredResponseResult openStoredResponse(const std::string &localFileName, std::string_view url) override;

private:
    ApplicationGuard m_application;
};

} // namespace quillet::urlcache::webkit
