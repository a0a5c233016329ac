#pragma once
// Reading the test site's request log, and waiting for the browser under test.

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quillet::test_support {

inline std::vector<std::string> logLines(const std::string &path)
{
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Requests for `path` in the site's log from line `from` on.
inline int requestsFor(const std::vector<std::string> &log, std::size_t from, const std::string &path)
{
    int count = 0;
    for (std::size_t i = from; i < log.size(); ++i) {
        std::istringstream fields(log[i]);
        std::string method, requested;
        fields >> method >> requested;
        count += requested == path ? 1 : 0;
    }
    return count;
}

inline bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

} // namespace quillet::test_support
