// quillet-cache: lists, finds, exports and deletes the URL cache from the
// command line, through the Nimbrel control as the program's windows do.
// See quillet-cache(1) and --help.

#include "cli_options.h"
#include "content_extraction.h"
#include "control_listing.h"
#include "deletion.h"
#include "escaping.h"
#include "library_registration.h"
#include "observed_store.h"
#include "output_sink.h"
#include "progress_line.h"
#include "row_writers.h"
#include "stop_signals.h"

#include <ansi/ansi_code_page.h>
#include <keptsites/kept_sites_file.h>
#include <quillet/host/own_home.h>
#include <quillet/host/shown_store.h>
#include <urlcache/store/url_cache_store.h>

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

#include <cstdio>
#include <cstring>

using namespace quillet;
using namespace quillet::cli;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitIncomplete = 1;
constexpr int kExitUsage = 2;

void say(std::FILE *to, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
}

int usageError(const QString &message)
{
    say(stderr, QStringLiteral("quillet-cache: %1\nTry \"quillet-cache --help\" for more.").arg(message));
    return kExitUsage;
}

int failure(const QString &message)
{
    say(stderr, QStringLiteral("quillet-cache: %1").arg(message));
    return kExitIncomplete;
}

bool isInside(const QString &path, const QString &folder)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return !canonical.isEmpty() && (canonical == folder || canonical.startsWith(folder + u'/'));
}

// Checks the folder given with --home and makes `home` the context of it (its
// folders, its owner, and the caller's own home kept out of reach), or returns
// a message saying why it cannot be read.
QString otherHome(const QString &dir, urlcache::HomeContext &home)
{
    const QFileInfo info(dir);
    if (!info.exists())
        return QStringLiteral("--home %1: no such folder").arg(dir);
    if (!info.isDir())
        return QStringLiteral("--home %1: not a folder").arg(dir);
    const QString canonical = info.canonicalFilePath();
    if (access(QFile::encodeName(canonical).constData(), R_OK | X_OK) != 0)
        return QStringLiteral("--home %1: the folder cannot be read").arg(dir);
    // Snapshots of the databases go to the temporary folders; none of them may lie in the home read.
    for (const QString &temporary : { QDir::tempPath(), qEnvironmentVariable("XDG_RUNTIME_DIR") }) {
        if (!temporary.isEmpty() && isInside(temporary, canonical))
            return QStringLiteral("--home %1: the temporary folder %2 lies inside it, and nothing may be written "
                                  "there; point TMPDIR and XDG_RUNTIME_DIR elsewhere")
                .arg(dir, temporary);
    }
    home = urlcache::HomeContext::otherHome(canonical.toStdString(), home.paths().home);
    return {};
}

// The kept-sites list of this run: the user's own, the one named with
// --kept-sites, or none. Lines that name no site are reported and left out;
// a list that cannot be read sets `problem`.
keptsites::KeptSites readKeptSites(const Options &options, QString *problem)
{
    if (options.noKeptSites)
        return {};
    const QString path = options.keptSites.value_or(keptsites::defaultListPath());
    // The user's own list may be missing (no site is kept); a list named on the command line may not.
    const keptsites::LoadedList list = keptsites::loadList(path, !options.keptSites);
    if (list.isDamaged()) {
        *problem = QStringLiteral("the kept-sites list %1 cannot be read: %2").arg(path, list.error);
        return {};
    }
    for (const keptsites::LineProblem &line : list.problems)
        say(stderr,
            QStringLiteral("quillet-cache: %1, %2; the line is ignored").arg(path, forTerminal(line.describe())));
    return list.sites;
}

// A count the summary names only when there is one.
QString outcomeTally(int count, const char *what)
{
    return count > 0 ? QStringLiteral(", %1 %2").arg(count).arg(QLatin1String(what)) : QString();
}

QString keptTally(int kept)
{
    return kept > 0 ? QStringLiteral(", %1 kept").arg(kept) : QString();
}

// The signal's name: "SIGINT" for SIGINT.
QString signalName(int signal)
{
    const char *abbreviation = sigabbrev_np(signal);
    return QStringLiteral("SIG%1").arg(QLatin1String(abbreviation != nullptr ? abbreviation : "?"));
}

// The folder --extract names, made when missing; never inside the home read
// with --home, which stays as it was. Sets `problem` when it cannot be used.
std::optional<urlcache::OutputFolder> extractionFolder(const Options &options, QString *problem)
{
    if (!options.extract)
        return std::nullopt;
    const QString dir = *options.extract;
    if (!options.home.isEmpty()) {
        // The nearest part of the path that is there tells where it really lies.
        QString existing = QFileInfo(dir).absoluteFilePath();
        while (!QFileInfo::exists(existing) && existing != QFileInfo(existing).path())
            existing = QFileInfo(existing).path();
        if (isInside(existing, QFileInfo(options.home).canonicalFilePath())) {
            *problem = QStringLiteral("--extract %1: the folder lies inside the home read with --home, which is "
                                      "only ever read")
                           .arg(dir);
            return std::nullopt;
        }
    }
    urlcache::Result<urlcache::OutputFolder, urlcache::OutputFolderError> folder
        = urlcache::OutputFolder::open(QFile::encodeName(dir).toStdString(), ::geteuid());
    if (!folder) {
        *problem = QStringLiteral("--extract %1: the folder cannot be made or opened (%2)")
                       .arg(dir, QString::fromStdString(folder.failure().message));
        return std::nullopt;
    }
    return std::move(folder).value();
}

int list(const Options &options)
{
    // The one place the home is chosen: everything below reads it from here.
    urlcache::HomeContext home = host::ownHome();
    if (!options.home.isEmpty()) {
        if (const QString problem = otherHome(options.home, home); !problem.isEmpty())
            return usageError(problem);
    }
    RowFilter filter;
    if (options.find) {
        const QString problem = filter.compile(*options.find, options.matchWholeString, options.caseSensitive);
        if (!problem.isEmpty())
            return usageError(QStringLiteral("invalid pattern \"%1\": %2").arg(*options.find, problem));
    }
    // Deleting spares the kept sites, and JSON rows say which those are.
    keptsites::KeptSites kept;
    if (options.remove || options.format == OutputFormat::Json) {
        QString problem;
        kept = readKeptSites(options, &problem);
        if (!problem.isEmpty())
            return failure(options.remove ? problem + QStringLiteral("; nothing was deleted") : problem);
    }

    QString extractProblem;
    std::optional<urlcache::OutputFolder> folder = extractionFolder(options, &extractProblem);
    if (!extractProblem.isEmpty())
        return usageError(extractProblem);

    // The control lists from this store: the home's stores, watched.
    auto store = std::make_shared<ObservedStore>(home);
    store->countAddresses(options.remove);
    const host::ShownStore shown(store); // made before the control, so it goes after it

    QString problem;
    const com::ComPtr<com::IDispatch> control = createControl(&problem);
    if (!control)
        return failure(problem);
    if (!setTypeProperties(*control.get(), options.types))
        return failure(QStringLiteral("the control did not take its type properties"));

    OutputSink out(stdout);
    const std::unique_ptr<RowWriter> writer = makeRowWriter(options.format, out, plat::systemAnsiCodePage(), &kept);
    DeletionPlan plan;
    ProgressLine progress(stderr);
    ListingSettings settings;
    settings.filter = options.find ? &filter : nullptr;
    const bool inspecting = options.extract || options.headers;
    settings.store = options.remove || inspecting || writer->wantsEntries() ? store.get() : nullptr;
    std::optional<ContentExtraction> extraction;
    if (inspecting)
        extraction.emplace(*store, std::move(folder));
    if (extraction && options.extract) {
        catchStopSignals();
        extraction->stopWhen([] { return caughtStopSignal() != 0; });
    }
    std::string jsonExtra;
    std::vector<std::string> headBlocks; // the text output shows heads after the table
    store->keepEntries(settings.store != nullptr);
    settings.progress = [&](int entries) { progress.update(entries); };
    int listed = 0;
    const std::int32_t count = listRows(control, settings, [&](const ListedRow &row) {
        if (caughtStopSignal() != 0)
            return; // stopped: the rest of the listing is passed over
        ++listed;
        if (options.remove) {
            plan.add(row);
        } else if (extraction && row.entry != nullptr) {
            const ContentResult result = extraction->handle(*row.entry);
            ListedRow inspected = row;
            if (options.format == OutputFormat::Json) {
                jsonExtra = contentJson(result, options.headers, options.extract.has_value());
                inspected.jsonExtra = &jsonExtra;
            } else if (result.hasContent && options.headers) {
                headBlocks.push_back(contentText(row.entry->entry.url, result, true));
            } else if (result.hasContent && (!result.saved || !result.report->isWhole())) {
                say(stderr, QString::fromStdString(contentText(row.entry->entry.url, result, false)).trimmed());
            }
            writer->write(inspected);
        } else {
            writer->write(row);
        }
    });
    progress.clear();

    if (!options.remove) {
        if (!writer->finish())
            return failure(QStringLiteral("the output could not be written"));
        for (const std::string &block : headBlocks)
            std::fputs(('\n' + block).c_str(), stdout);
        if (extraction && options.extract)
            say(stderr,
                QStringLiteral("%1 saved to %2 (%3 partial), %4 not saved")
                    .arg(extraction->saved())
                    .arg(*options.extract)
                    .arg(extraction->partial())
                    .arg(extraction->failed()));
        if (const int signal = caughtStopSignal(); signal != 0) {
            say(stderr,
                QStringLiteral("stopped by %1 after %2 listed; %3")
                    .arg(signalName(signal))
                    .arg(listed)
                    .arg(extraction && extraction->stopped() > 0 ? QStringLiteral("the entry being saved was not kept")
                                                                 : QStringLiteral("no entry was being saved")));
            return kExitIncomplete;
        }
        if (extraction && extraction->failed() > 0) {
            say(stderr,
                options.find ? QStringLiteral("%1 of %2 cached items found").arg(listed).arg(count)
                             : QStringLiteral("%1 cached item%2").arg(count).arg(count == 1 ? "" : "s"));
            return kExitIncomplete;
        }
        say(stderr,
            options.find ? QStringLiteral("%1 of %2 cached items found").arg(listed).arg(count)
                         : QStringLiteral("%1 cached item%2").arg(count).arg(count == 1 ? "" : "s"));
        return kExitOk;
    }

    // The rows to delete go to the control together; each row's answer is
    // written once the deletion has ended, also when a stop signal ended it
    // early: the rows it did not reach stay as they were and are told so.
    ProgressLine deleting(stderr);
    DeletionWatch watch;
    if (!options.dryRun) {
        catchStopSignals();
        watch.progress = [&](int answered, int total) { deleting.updateDeletion(answered, total); };
        watch.stopRequested = [] { return caughtStopSignal() != 0; };
    }
    int tally[kDeleteResultCount] = {};
    bool allAsAsked = true;
    bool written = true;
    plan.run(control, *store, options.dryRun, kept, watch, [&](const DeleteReport &report) {
        deleting.clear();
        ++tally[static_cast<int>(report.result)];
        allAsAsked = allAsAsked && isDone(report.result);
        written = writeDeleteReport(report, options.format, out) && written;
    });
    if (!written)
        return failure(QStringLiteral("the output could not be written"));
    const int notReached = tally[static_cast<int>(DeleteResult::NotReached)];
    say(stderr,
        (options.dryRun ? QStringLiteral("%1 addresses would be deleted, %2 skipped")
                              .arg(tally[static_cast<int>(DeleteResult::WouldDelete)])
                              .arg(tally[static_cast<int>(DeleteResult::Skipped)])
                        : QStringLiteral("%1 deleted, %2 refused (browser running), %3 failed, %4 skipped")
                              .arg(tally[static_cast<int>(DeleteResult::Deleted)])
                              .arg(tally[static_cast<int>(DeleteResult::Refused)])
                              .arg(tally[static_cast<int>(DeleteResult::Failed)])
                              .arg(tally[static_cast<int>(DeleteResult::Skipped)]))
            + outcomeTally(tally[static_cast<int>(DeleteResult::PartlyDeleted)], "partly deleted")
            + outcomeTally(tally[static_cast<int>(DeleteResult::NotFound)], "not found")
            + outcomeTally(notReached, "not deleted") + keptTally(tally[static_cast<int>(DeleteResult::Kept)]));
    if (const int signal = caughtStopSignal(); signal != 0) {
        say(stderr,
            QStringLiteral("stopped by %1%2")
                .arg(signalName(signal),
                    notReached > 0
                        ? QStringLiteral(" before the deletion ended; the entries not deleted are as they were")
                        : QString()));
        return kExitIncomplete;
    }
    return allAsAsked ? kExitOk : kExitIncomplete;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const ParseResult parsed = parseCommandLine(arguments);
    if (!parsed.error.isEmpty())
        return usageError(parsed.error);
    const Options &options = parsed.options;

    switch (options.command) {
    case Command::Help:
        std::fputs(usageText().toLocal8Bit().constData(), stdout);
        return kExitOk;
    case Command::Version:
        std::printf("quillet-cache %s\n", QUILLET_VERSION);
        return kExitOk;
    case Command::Register:
    case Command::Unregister: {
        const CommandResult result = registerLibrary(options.library, options.command == Command::Unregister);
        say(result.exitStatus == 0 ? stdout : stderr,
            result.exitStatus == 0 ? result.message : QStringLiteral("quillet-cache: %1").arg(result.message));
        return result.exitStatus;
    }
    case Command::List:
        break;
    }
    const int status = list(options);
    if (const int signal = caughtStopSignal(); signal != 0)
        endBySignal(signal);
    return status;
}
