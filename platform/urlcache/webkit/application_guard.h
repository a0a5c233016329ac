#pragma once
// Whether a WebKitGTK application runs. WebKitGTK keeps no lock in its
// folders; while an application runs, its network process holds its cookie
// database and HSTS store open, and Epiphany its history. So the application
// counts as running exactly while another live process of the home's owner
// holds a file under one of its folders open; nothing it leaves behind after
// a crash can block a deletion.
//
// Each deletion asks again. The processes are read through an OpenFileTable,
// so a series of deletions reads all of them once and then only those started
// since: the application starting meanwhile is seen before the next deletion.

#include <urlcache/kit/home_context.h>
#include <urlcache/kit/open_file_holders.h>

#include <string>
#include <vector>

namespace quillet::urlcache::webkit {

class ApplicationGuard {
public:
    ApplicationGuard(const HomeContext &home, std::vector<std::string> folders);

    bool applicationRuns() const;
    const std::vector<std::string> &folders() const { return m_folders; }

private:
    std::vector<std::string> m_folders;
    mutable OpenFileTable m_openFiles; // asking brings it up to date
};

} // namespace quillet::urlcache::webkit
