#pragma once
// What the database sources of one Firefox profile (cookies, history) share:
// the profile folder, whose lock tells whether Firefox runs, and their SQLite
// file in it.

#include <urlcache/source/database_source.h>

#include <string>
#include <string_view>

namespace quillet::urlcache::firefox {

class ProfileDatabaseSource : public DatabaseSource {
protected:
    // `databaseName` is the file's name in `profileDir`, e.g. "cookies.sqlite".
    ProfileDatabaseSource(
        const HomeContext &home, const std::string &profileDir, std::string_view databaseName, std::string description);

    const std::string &profileDir() const { return m_profileDir; }
    bool applicationRuns() const override;
    // The browser keeps cookies and visits in memory and writes them out
    // later: while it runs, its file does not tell what it holds.
    bool copyTellsWhileItRuns() const override { return false; }

private:
    std::string m_profileDir;
};

} // namespace quillet::urlcache::firefox
