#pragma once
// Whether a Chromium-family browser is using a user-data folder.
//
// While it runs, the browser keeps `SingletonLock` in the user-data folder: a
// symbolic link whose target text is "<host name>-<pid>". The link survives a
// crash or a kill, so it only counts while that process still exists on this
// machine; a lock naming another machine (a shared home folder) always counts.

#include <urlcache/kit/open_file_holders.h>

#include <memory>
#include <string>
#include <vector>

namespace quillet::urlcache::chromium {

bool isChromiumUserDataInUse(const std::string &userDataDir);

// What tells that a store of the engine is in use.
struct ChromiumStoreLock {
    std::string userDataDir; // where a SingletonLock would be
    std::vector<std::string> heldFolders; // for applications with no lock file of their own
    // Shared by the stores of one discovery so that /proc is read once for
    // all of them; without it each question reads /proc itself.
    std::shared_ptr<OpenFileTable> openFiles;
    uid_t owner = static_cast<uid_t>(-1); // whose processes may hold the folders: the home's owner
};

// In use while the SingletonLock names a live process; for an application
// with held folders (Electron, QtWebEngine), also while another process of
// the home's owner holds a file under one of them open.
bool isChromiumStoreInUse(const ChromiumStoreLock &lock);

} // namespace quillet::urlcache::chromium
