// Opens a walk of this user's URL cache (which copies the cookie and history
// databases) and keeps it open until its standard input closes; then leaves
// through a normal exit without closing the walk. With "--once" it lists
// everything and ends at once. Prints "ready" when the walk is open.

#include <quillet/host/shown_store.h>
#include <urlcache/api/url_cache_api.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char **argv)
{
    const bool once = argc > 1 && std::strcmp(argv[1], "--once") == 0;
    const quillet::host::ShownStore shown = quillet::host::ShownStore::ownHome();
    plat::DWORD size = 0;
    plat::FindFirstUrlCacheEntryA(nullptr, nullptr, &size);
    std::vector<std::uint64_t> block(size / 8 + 1);
    auto *record = reinterpret_cast<plat::INTERNET_CACHE_ENTRY_INFOA *>(block.data());
    plat::HANDLE walk = plat::FindFirstUrlCacheEntryA(nullptr, record, &size);
    if (walk == nullptr)
        return 1;
    if (once) {
        int count = 1;
        for (;;) {
            size = 0;
            if (plat::FindNextUrlCacheEntryA(walk, nullptr, &size) != plat::FALSE)
                break;
            block.assign(size / 8 + 1, 0);
            record = reinterpret_cast<plat::INTERNET_CACHE_ENTRY_INFOA *>(block.data());
            if (plat::FindNextUrlCacheEntryA(walk, record, &size) == plat::FALSE)
                break;
            ++count;
        }
        plat::FindCloseUrlCache(walk);
        std::printf("%d\n", count);
        return 0;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) { }
    return 0; // the walk stays open: the exit itself must remove the copies
}
