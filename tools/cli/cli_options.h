#pragma once
// The command line of quillet-cache, read into one description of the run.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace quillet::cli {

enum class Command { List, Register, Unregister, Help, Version };
enum class OutputFormat { Text, Csv, Json };

// The control's seven type properties, in the order its property storage keeps them.
inline constexpr std::array<const char *, 7> kTypePropertyNames
    = { "EditedEntry", "OfflineEntry", "OnlineEntry", "StickyEntry", "SparseEntry", "Cookies", "VisitedHistory" };

struct Options {
    Command command = Command::List;
    // One flag per name of kTypePropertyNames; none set lists the store's default set.
    std::array<bool, kTypePropertyNames.size()> types {};
    std::optional<QString> find; // the search text, as typed
    bool matchWholeString = false;
    bool caseSensitive = false;
    OutputFormat format = OutputFormat::Text;
    bool remove = false; // --delete
    bool dryRun = false;
    QString home; // empty: the caller's own home
    std::optional<QString> keptSites; // --kept-sites FILE: this list instead of the user's own
    bool noKeptSites = false; // --no-kept-sites: no list at all
    std::optional<QString> extract; // --extract DIR: save each cached entry's content there
    bool headers = false; // --headers: the stored status line and headers of each cached entry
    QString library; // register, unregister
};

struct ParseResult {
    Options options;
    QString error; // empty when the command line is valid
};

// Reads the arguments after the program name.
ParseResult parseCommandLine(const QStringList &arguments);

QString usageText();

} // namespace quillet::cli
