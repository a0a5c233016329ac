/*
 * Turns the argument list into an Options value or an error message, and holds the usage text. An
 * optional command word is read first; register and unregister finish there, while everything else
 * goes through one loop over the options. That loop fills the fields one by one, and only after it
 * are combinations checked, so the order in which options are typed does not matter to those
 * checks. Nothing is printed or opened here: the caller must look at the error before it trusts
 * the options, and then at the command.
 */
#include "cli_options.h"

namespace quillet::cli {

namespace {

// The index is shared by kTypePropertyNames and Options::types, so the result can be used directly
// as a flag position: "cookies" gives 5. An unknown or empty name gives nullopt.
std::optional<std::size_t> typeIndex(const QString &name)
{
    for (std::size_t i = 0; i < kTypePropertyNames.size(); ++i) {
        // The control's property storage matches these names without regard to case.
        if (name.compare(QLatin1String(kTypePropertyNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    }
    return std::nullopt;
}

// Built from the same array that typeIndex searches, so the names offered in error messages are
// the ones accepted.
QString typeNameList()
{
    QStringList names;
    for (const char *name : kTypePropertyNames)
        names << QLatin1String(name);
    return names.join(QStringLiteral(", "));
}

} // namespace

// Stops at the first error, so only one problem is reported even when several exist. An empty
// argument list is valid and yields the defaults: List, as text, with no type flag set. An option
// given twice takes the later value, except --types, whose flags accumulate.
ParseResult parseCommandLine(const QStringList &arguments)
{
    ParseResult result;
    Options &o = result.options;
    // Returns a copy of the result that still holds the options read so far; a non-empty error is
    // what marks them as unusable.
    const auto fail = [&](const QString &message) {
        result.error = message;
        return result;
    };

    // Only the first argument can be a command word. If it is none of the three, i stays 0 and the
    // loop below reads it as an option, so "--delete" alone works without "list", and "list" in a
    // later place is an unknown option.
    qsizetype i = 0;
    if (i < arguments.size()) {
        const QString &first = arguments[i];
        if (first == QLatin1String("list")) {
            ++i;
        } else if (first == QLatin1String("register") || first == QLatin1String("unregister")) {
            o.command = first == QLatin1String("register") ? Command::Register : Command::Unregister;
            // The count includes the command word itself, so exactly one argument may follow it.
            if (arguments.size() != 2)
                return fail(QStringLiteral("%1 takes one argument, the path of a control library").arg(first));
            o.library = arguments[1];
            if (o.library.isEmpty())
                return fail(QStringLiteral("the library path is empty"));
            // Returning here keeps the option loop from seeing the path, which also means these
            // two commands accept no options.
            return result;
        }
    }

    bool formatGiven = false;
    for (; i < arguments.size(); ++i) {
        QString name = arguments[i];
        std::optional<QString> inlineValue;
        if (name.startsWith(QLatin1String("--"))) {
            // Splits at the first equals sign only, so "--find=a=b" searches for "a=b". Without a
            // sign indexOf gives -1 and the argument stays whole.
            const qsizetype equals = name.indexOf(u'=');
            if (equals > 0) {
                inlineValue = name.mid(equals + 1);
                name.truncate(equals);
            }
        }
        // Prefers the text after the equals sign, otherwise takes the next argument and moves i
        // past it. Because of that step it must be called at most once per option. The next
        // argument is taken as it is, even when it looks like an option: "--find --delete"
        // searches for "--delete" and deletes nothing.
        const auto value = [&]() -> std::optional<QString> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++i];
        };
        // Belongs in the condition of each plain switch: "--delete=yes" then fails to match its
        // own branch and falls through to the "takes no value" error, instead of having its value
        // dropped silently.
        const auto takesNoValue = [&] { return !inlineValue; };

        // Ends the parse at once: later arguments are not read and the combination checks are
        // skipped, but an error before this point has already won. "--help --bogus" shows help,
        // "--bogus --help" fails. Options read earlier stay set, so the command has to decide what
        // runs.
        if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            o.command = Command::Help;
            return result;
        }
        if (name == QLatin1String("--version")) {
            o.command = Command::Version;
            return result;
        }
        if (name == QLatin1String("--types")) {
            const auto list = value();
            if (!list)
                return fail(QStringLiteral("--types needs a list of type names (%1)").arg(typeNameList()));
            // Empty parts are dropped, so "Cookies,,SparseEntry" names two types, while a lone
            // comma names none and is refused.
            const QStringList words = list->split(u',', Qt::SkipEmptyParts);
            if (words.isEmpty())
                return fail(QStringLiteral("--types needs at least one type name (%1)").arg(typeNameList()));
            for (const QString &word : words) {
                const auto index = typeIndex(word.trimmed());
                // The two-argument form of arg fills both places in one pass, so a typed word that
                // contains "%2" is shown as typed and not replaced by the name list.
                if (!index)
                    return fail(QStringLiteral("unknown type name \"%1\"; the names are %2").arg(word, typeNameList()));
                // Flags are only ever switched on, so repeated names do no harm and several
                // --types options add up.
                o.types[*index] = true;
            }
        } else if (name == QLatin1String("--find")) {
            // Only a missing value is an error. "--find=" gives an empty pattern that still counts
            // as present in the checks below, unlike the folder and file options, which refuse an
            // empty value.
            o.find = value();
            if (!o.find)
                return fail(QStringLiteral("--find needs a pattern"));
        } else if (name == QLatin1String("--whole-string") && takesNoValue()) {
            o.matchWholeString = true;
        } else if (name == QLatin1String("--case-sensitive") && takesNoValue()) {
            o.caseSensitive = true;
        } else if (name == QLatin1String("--format")) {
            const auto format = value();
            // A missing value compares unequal to all three names and so ends in the same error as
            // a wrong one. The names are matched with regard to case.
            if (format == QLatin1String("text"))
                o.format = OutputFormat::Text;
            else if (format == QLatin1String("csv"))
                o.format = OutputFormat::Csv;
            else if (format == QLatin1String("json"))
                o.format = OutputFormat::Json;
            else
                return fail(QStringLiteral("--format takes text, csv or json"));
            formatGiven = true;
        } else if (name == QLatin1String("--delete") && takesNoValue()) {
            o.remove = true;
        } else if (name == QLatin1String("--dry-run") && takesNoValue()) {
            o.dryRun = true;
        } else if (name == QLatin1String("--home")) {
            const auto home = value();
            if (!home || home->isEmpty())
                return fail(QStringLiteral("--home needs a folder"));
            o.home = *home;
        } else if (name == QLatin1String("--kept-sites")) {
            o.keptSites = value();
            if (!o.keptSites || o.keptSites->isEmpty())
                return fail(QStringLiteral("--kept-sites needs a file"));
        } else if (name == QLatin1String("--extract")) {
            o.extract = value();
            if (!o.extract || o.extract->isEmpty())
                return fail(QStringLiteral("--extract needs a folder"));
        } else if (name == QLatin1String("--headers") && takesNoValue()) {
            o.headers = true;
        } else if (name == QLatin1String("--no-kept-sites") && takesNoValue()) {
            o.noKeptSites = true;
        } else if (inlineValue) {
            // Reached by switches that were given a value, since their own branches did not match.
            return fail(QStringLiteral("%1 takes no value").arg(name));
        } else {
            return fail(QStringLiteral("unknown option \"%1\"").arg(name));
        }
    }

    // These checks must wait until all options are read: "--whole-string --find x" is valid
    // although the pattern comes second.
    if ((o.matchWholeString || o.caseSensitive) && !o.find)
        return fail(QStringLiteral("--whole-string and --case-sensitive go with --find"));
    if (o.dryRun && !o.remove)
        return fail(QStringLiteral("--dry-run goes with --delete"));
    // An empty --home was refused above, so a non-empty string here proves the option was given.
    if (o.remove && !o.home.isEmpty())
        return fail(QStringLiteral("--delete is refused with --home: another home is only ever read, never changed"));
    if (o.keptSites && o.noKeptSites)
        return fail(QStringLiteral("--kept-sites and --no-kept-sites exclude each other"));
    // Tests whether a folder was given, not what it holds; --headers is refused with deletion in
    // the same step, whatever the format.
    if (o.remove && (o.extract || o.headers))
        return fail(QStringLiteral("--extract and --headers do not go with --delete"));
    if (o.headers && o.format == OutputFormat::Csv)
        return fail(QStringLiteral("--headers goes with text or json output, not csv"));
    if (o.remove && formatGiven && o.format == OutputFormat::Csv)
        return fail(QStringLiteral("--delete reports in text or json, not csv"));
    return result;
}

QString usageText()
{
    // The type names, defaults, limits and exit codes are plain text here, not taken from
    // kTypePropertyNames or other constants. A change to any of them has to be repeated by hand in
    // this string.
    return QStringLiteral("Usage: quillet-cache [list] [OPTION]...\n"
                          "       quillet-cache register LIBRARY\n"
                          "       quillet-cache unregister LIBRARY\n"
                          "\n"
                          "Lists the URL cache of your browsers (cached content, cookies, visited\n"
                          "addresses) through the Nimbrel control, finds entries, exports and deletes them.\n"
                          "\n"
                          "  --types NAMES       list only these types, comma-separated: EditedEntry,\n"
                          "                      OfflineEntry, OnlineEntry, StickyEntry, SparseEntry,\n"
                          "                      Cookies, VisitedHistory (any case); none: the store's\n"
                          "                      default set, which holds every kind of entry\n"
                          "  --find PATTERN      only entries whose name or address matches PATTERN\n"
                          "                      (? * # [list] [!list]); without --whole-string the\n"
                          "                      pattern may match anywhere\n"
                          "  --whole-string      PATTERN must match the whole name or address\n"
                          "  --case-sensitive    compare letters in their case\n"
                          "  --format FORMAT     text (aligned columns, the default), csv (the Find\n"
                          "                      window's export lines, unquoted) or json (one object a line)\n"
                          "  --delete            delete the listed entries as one action and report each\n"
                          "                      address: deleted, refused (its browser runs), failed,\n"
                          "                      skipped, kept (its site is on the kept-sites list), or\n"
                          "                      not deleted (SIGINT, SIGTERM or SIGHUP stopped the\n"
                          "                      deletion before its turn)\n"
                          "  --dry-run           with --delete: report what would be deleted, change nothing\n"
                          "  --kept-sites FILE   read the sites to keep from FILE instead of\n"
                          "                      ~/.config/quillet/kept-sites\n"
                          "  --no-kept-sites     keep no site: --delete deletes every entry listed\n"
                          "  --extract DIR       save the content of every cached entry listed into DIR\n"
                          "                      (made when missing), decoded as the server meant it,\n"
                          "                      one file an entry named after its address; content of\n"
                          "                      which only ranges are stored is saved as NAME.partial;\n"
                          "                      decoding stops at 10 times the stored size (at least\n"
                          "                      16 MiB, at most 1 GiB) counted over every coding of\n"
                          "                      the entry, at most 8 codings; a response head larger\n"
                          "                      than 256 KiB is taken as damage and not read; each\n"
                          "                      file is written under a hidden .NAME.quillet-part name\n"
                          "                      and named when complete, so SIGINT, SIGTERM or SIGHUP\n"
                          "                      leave no cut file; a link on the way to DIR is\n"
                          "                      followed only when it is yours\n"
                          "  --headers           show the stored status line and headers of every cached\n"
                          "                      entry (text), or add them to each object (json)\n"
                          "  --home DIR          read the browsers' stores under DIR instead of your home,\n"
                          "                      strictly read-only (--delete is refused)\n"
                          "  --help              show this text\n"
                          "  --version           show the version\n"
                          "\n"
                          "  register LIBRARY    register a control library for this user through its\n"
                          "                      own DllRegisterServer\n"
                          "  unregister LIBRARY  remove it again through its DllUnregisterServer\n"
                          "\n"
                          "Exit status: 0 done; 1 some deletions were refused or failed, the kept-sites\n"
                          "list could not be read, or the control could not be created; 2 wrong usage or\n"
                          "unusable input; 128 + the signal's number when SIGINT, SIGTERM or SIGHUP\n"
                          "stopped --extract or --delete (after it said what was saved or deleted).\n");
}

} // namespace quillet::cli
