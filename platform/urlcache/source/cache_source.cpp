/*
 * Runs batch deletions row by row or in groups, reporting answered rows and stopping when
 * BatchProgress refuses; also matches files to their folder and labels sources.
 */
#include "cache_source.h"

#include <algorithm>
#include <utility>

namespace quillet::urlcache {

void CacheSource::deleteListedEntries(
    std::span<const ListedTarget> targets, BatchAnswers answers, BatchProgress &progress)
{
    std::size_t answered = 0;
    for (std::size_t i = 0; i < targets.size() && i < answers.size(); ++i) {
        if (!progress.proceed(answered))
            return;
        answers[i] = deleteListedEntry(targets[i].url, targets[i].localFileName, targets[i].key);
        answered = 1;
    }
    progress.proceed(answered);
}

void runInFileGroups(
    std::size_t count, BatchProgress &progress, const std::function<void(std::size_t first, std::size_t end)> &group)
{
    std::size_t answered = 0;
    for (std::size_t first = 0; first < count; first += kFileBatchRows) {
        // For 1200 rows the groups are [0, 500), [500, 1000) and [1000, 1200), and the calls
        // report 0, 500, 500 and, after the loop, 200.
        if (!progress.proceed(std::exchange(answered, 0)))
            return;
        const std::size_t end = std::min(count, first + kFileBatchRows);
        group(first, end);
        answered = end - first;
    }
    progress.proceed(answered);
}

std::string_view entryNameIn(const std::string &localFileName, const std::string &folder)
{
    // The '/' test keeps folder "/a/b" from claiming "/a/bc/f"; the size test, made first, keeps
    // that index in range.
    if (folder.empty() || localFileName.size() <= folder.size() + 1 || !localFileName.starts_with(folder)
        || localFileName[folder.size()] != '/')
        return {};
    const std::string_view name = std::string_view(localFileName).substr(folder.size() + 1);
    if (name.find('/') != std::string_view::npos || name == "." || name == "..")
        return {};
    // Points into localFileName, so the view must not outlive that string.
    return name;
}

std::shared_ptr<CacheSource> withOrigin(std::shared_ptr<CacheSource> source, SourceOrigin origin, std::string store)
{
    origin.store = std::move(store);
    source->setOrigin(std::move(origin));
    return source;
}

} // namespace quillet::urlcache
