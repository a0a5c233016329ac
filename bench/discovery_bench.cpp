// Discovery of every store in a generated home: 300 folders under ~/.config
// (50 of them real stores: browsers, Electron applications with sessions),
// 60 flatpak applications and 20 snaps, plus QtWebEngine applications and
// Firefox-family profiles. Compared with a plain readdir/stat pass over the
// same folders, measured in the same run.
//
// Prints: ratio discovery_vs_readdir <discovery / pass> 2
//         ratio discovery_ms <milliseconds> 25

#include "bench_clock.h"

#include "chromium_database_writer.h"
#include "simple_cache_writer.h"
#include <urlcache/store/source_discovery.h>

#include <QDir>
#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace writer = quillet::writer;
namespace uc = quillet::urlcache;

namespace {

void folder(const std::string &path)
{
    QDir().mkpath(QString::fromStdString(path));
}

void file(const std::string &path, const std::string &bytes = "{}")
{
    folder(path.substr(0, path.rfind('/')));
    writer::writeFile(path, bytes);
}

void cookies(const std::string &path)
{
    folder(path.substr(0, path.rfind('/')));
    writer::CookiesWriter db(path);
    writer::CookieRow row;
    // Whole strings, not literals: GCC 12 warns wrongly (-Wrestrict) about assigning these literals once inlined.
    row.host = std::string("127.0.0.1");
    row.name = std::string(1, 'c');
    row.value = std::string(1, 'v');
    db.add(row);
}

void cache(const std::string &path)
{
    folder(path + "/index-dir");
    writer::writeFile(path + "/index", writer::fakeIndexFile());
}

// An application's config folder that is not a store: settings and a few subfolders.
void plainApp(const std::string &path)
{
    file(path + "/settings.json");
    file(path + "/state.ini", "[General]\n");
    folder(path + "/logs");
    folder(path + "/extensions");
}

void electronApp(const std::string &path, bool withPartition)
{
    cookies(path + "/Cookies");
    cache(path + "/Cache/Cache_Data");
    file(path + "/Preferences");
    folder(path + "/Local Storage/leveldb");
    folder(path + "/GPUCache");
    if (withPartition) {
        cookies(path + "/Partitions/work/Cookies");
        cache(path + "/Partitions/work/Cache/Cache_Data");
    }
}

void browser(const std::string &configHome, const std::string &cacheHome, const std::string &name)
{
    file(configHome + '/' + name + "/Local State", R"({"profile":{"info_cache":{"Default":{}}}})");
    cookies(configHome + '/' + name + "/Default/Cookies");
    file(configHome + '/' + name + "/Default/Preferences");
    cache(cacheHome + '/' + name + "/Default/Cache/Cache_Data");
}

void firefoxRoot(const std::string &root, const std::string &cacheRoot)
{
    file(root + "/profiles.ini", "[Profile0]\nName=default\nIsRelative=1\nPath=abc.default\n");
    file(root + "/abc.default/cookies.sqlite", "SQLite format 3");
    folder(cacheRoot + "/abc.default/cache2/entries");
}

void generateHome(const std::string &home)
{
    const std::string config = home + "/.config";
    const std::string cacheHome = home + "/.cache";
    const char *browsers[] = { "chromium", "google-chrome", "google-chrome-beta", "BraveSoftware/Brave-Browser",
        "microsoft-edge", "vivaldi", "opera", "yandex-browser", "thorium", "naver-whale" };
    for (const char *name : browsers)
        browser(config, cacheHome, name);
    // 40 Electron applications, every fourth with a session of its own.
    for (int i = 0; i < 40; ++i)
        electronApp(config + "/ElectronApp" + std::to_string(i), i % 4 == 0);
    // The rest of the 300 folders hold no store.
    for (int i = 0; i < 300 - 40 - 9; ++i)
        plainApp(config + "/app" + std::to_string(i));
    firefoxRoot(config + "/mozilla/firefox", cacheHome + "/mozilla/firefox");
    firefoxRoot(home + "/.thunderbird", cacheHome + "/thunderbird");
    for (int i = 0; i < 30; ++i)
        plainApp(home + "/.local/share/data" + std::to_string(i));
    cookies(home + "/.local/share/konqueror/QtWebEngine/Default/Cookies");
    cache(cacheHome + "/konqueror/QtWebEngine/Default/Cache");

    // 60 flatpak applications: a few browsers and Electron applications, the rest plain.
    const std::string flatpaks = home + "/.var/app";
    for (int i = 0; i < 60; ++i) {
        const std::string app = flatpaks + "/org.example.App" + std::to_string(i);
        if (i < 5)
            browser(app + "/config", app + "/cache", "chromium");
        else if (i < 10)
            firefoxRoot(app + "/.mozilla/firefox", app + "/cache/mozilla/firefox");
        else if (i < 20)
            electronApp(app + "/config/App", false);
        else
            plainApp(app + "/config/app");
        folder(app + "/data");
        folder(app + "/cache/fontconfig");
    }

    // 20 snaps: `current` links to the revision folder.
    const std::string snaps = home + "/snap";
    for (int i = 0; i < 20; ++i) {
        const std::string snap = snaps + "/snap" + std::to_string(i);
        folder(snap + "/42/.config");
        folder(snap + "/common/.cache");
        ::symlink("42", (snap + "/current").c_str());
        if (i < 4)
            browser(snap + "/common", snap + "/common/.cache", "chromium");
        else if (i < 8)
            firefoxRoot(snap + "/common/.mozilla/firefox", snap + "/common/.cache/mozilla/firefox");
        else if (i < 12)
            electronApp(snap + "/42/.config/app", false);
        else
            plainApp(snap + "/42/.config/app");
    }
}

// Reads a folder and stats each of its entries, as any look into it must.
std::size_t readAndStat(const std::string &path, std::vector<std::string> *folders = nullptr)
{
    std::size_t seen = 0;
    DIR *dir = ::opendir(path.c_str());
    if (dir == nullptr)
        return 0;
    while (const dirent *item = ::readdir(dir)) {
        if (item->d_name[0] == '.' && (item->d_name[1] == '\0' || (item->d_name[1] == '.' && item->d_name[2] == '\0')))
            continue;
        struct stat st { };
        if (::fstatat(::dirfd(dir), item->d_name, &st, 0) == 0) {
            ++seen;
            if (folders != nullptr && S_ISDIR(st.st_mode))
                folders->push_back(path + '/' + item->d_name);
        }
    }
    ::closedir(dir);
    return seen;
}

// The plain pass: every folder that discovery looks into, read and its entries stated.
std::size_t plainPass(const std::string &home)
{
    std::size_t seen = readAndStat(home);
    for (const char *root : { "/.config", "/.local/share" }) {
        std::vector<std::string> apps;
        seen += readAndStat(home + root, &apps);
        for (const std::string &app : apps)
            seen += readAndStat(app);
    }
    std::vector<std::string> flatpaks;
    seen += readAndStat(home + "/.var/app", &flatpaks);
    for (const std::string &app : flatpaks) {
        std::vector<std::string> parts;
        seen += readAndStat(app, &parts);
        for (const std::string &part : parts)
            seen += readAndStat(part);
    }
    std::vector<std::string> snaps;
    seen += readAndStat(home + "/snap", &snaps);
    for (const std::string &snap : snaps) {
        seen += readAndStat(snap + "/current/.config");
        seen += readAndStat(snap + "/common");
    }
    return seen;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    const std::string home = dir.path().toStdString();
    generateHome(home);
    const uc::HomeContext context(uc::HomePaths::forHome(home), ::geteuid());

    std::size_t sources = 0;
    std::size_t entries = 0;
    const auto [discovery, pass] = quillet::bench::fastestInTurns(
        40, [&] { sources = uc::discoverSources(context).size(); }, [&] { entries = plainPass(home); });
    std::printf("discovery: %zu sources in %.3f ms; plain pass: %zu entries in %.3f ms\n", sources, discovery * 1000,
        entries, pass * 1000);
    quillet::bench::printRatio("discovery_vs_readdir", discovery / pass, 2);
    quillet::bench::printRatio("discovery_ms", discovery * 1000, 25);
    return 0;
}
