#pragma once
// Saves the content of one stored response as a new file of an output
// folder, named after its address. It is written under a hidden working name
// and named only when written to its end. Content that is only part of the
// resource gets a ".partial" name; content that must not stay (a bomb
// stopped at its cap, a read or write that failed, a cancel) leaves no file.

#include "content_writer.h"
#include "output_folder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace quillet::urlcache {

struct SavedContent {
    bool saved = false; // a file was kept
    std::string fileName; // its name inside the folder
    ContentReport report;
};

// `keepGoing` is told the bytes written so far and returns false to cancel; may be empty.
SavedContent saveContent(const OutputFolder &folder, const StoredResponse &response, std::string_view url,
    const std::function<bool(std::uint64_t)> &keepGoing = {}, const ContentLimits &limits = {});

// Writes the content to an open file the user chose (Save As): the same
// outcomes; false in `keep` tells the caller to remove the file again.
ContentReport writeContentToFile(UniqueFd fd, const StoredResponse &response, bool &keep,
    const std::function<bool(std::uint64_t)> &keepGoing = {}, const ContentLimits &limits = {});

} // namespace quillet::urlcache
