#pragma once
// What one discovery learns of a home's folders, shared by the engines: the
// installation bases, and the folder listings more than one engine reads (a
// config folder is looked into by Chromium and Firefox, a data folder by
// QtWebEngine and WebKit). Each is read once per discovery; a later discovery
// makes a new census, so nothing seen here outlives the walk it served.

#include "installation_bases.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace quillet::urlcache {

class HomeCensus {
public:
    explicit HomeCensus(const HomeContext &home);

    const std::vector<AppBase> &bases() const { return m_bases; }
    // subfolderNames(folder), read at the first call; empty for an empty path.
    const std::vector<std::string> &subfolders(const std::string &folder);
    // Whether `folder` lists a folder called `name`.
    bool lists(const std::string &folder, const std::string &name);

private:
    std::vector<AppBase> m_bases;
    std::unordered_map<std::string, std::vector<std::string>> m_subfolders;
};

} // namespace quillet::urlcache
