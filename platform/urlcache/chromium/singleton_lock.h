#pragma once
// Whether a Chromium-family browser is using a user-data folder.
//
// While it runs, the browser keeps `SingletonLock` in the user-data folder: a
// symbolic link whose target text is "<host name>-<pid>". The link survives a
// crash or a kill, so it only counts while that process still exists on this
// machine; a lock naming another machine (a shared home folder) always counts.

#include <string>

namespace quillet::urlcache {

bool isChromiumUserDataInUse(const std::string &userDataDir);

} // namespace quillet::urlcache
