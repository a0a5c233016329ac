#pragma once
// Whether a WebKitGTK application runs. WebKitGTK keeps no lock in its
// folders; while an application runs, its network process holds its cookie
// database and HSTS store open, and Epiphany its history. So the application
// counts as running exactly while another live process of the home's owner
// holds a file under one of its folders open; nothing it leaves behind after
// a crash can block a deletion.

#include "../kit/home_context.h"

#include <string>
#include <vector>

namespace quillet::urlcache::webkit {

bool applicationRuns(const HomeContext &home, const std::vector<std::string> &folders);

} // namespace quillet::urlcache::webkit
