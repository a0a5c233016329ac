#pragma once
// Whether a process named in a browser's lock file still runs on this machine.

#include <string>
#include <sys/types.h>

namespace quillet::urlcache {

enum class ProcessState {
    Running, // exists (or exists but belongs to someone else)
    Gone, // no such process
};

ProcessState processState(pid_t pid);

// This machine's host name as gethostname() gives it; empty if unknown.
std::string localHostName();

} // namespace quillet::urlcache
