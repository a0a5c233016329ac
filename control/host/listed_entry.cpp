/*
 * Gives Qt callers the stored response behind a listed row: its origin and key in words, its
 * headers, its body in memory, or its body saved to disk. StoredEntry::open looks the row up in
 * the current URL cache store and holds the outcome, failure included; callers check isOpen()
 * before using the details, content or save methods. Saving goes through an OutputFolder, either
 * one opened for a single chosen path or a SaveFolder the caller keeps for several entries. Both
 * ways end in resultOf, which turns the cache layer's report into a SaveResult.
 */
#include <quillet/host/listed_entry.h>

#include <urlcache/content/content_sinks.h>
#include <urlcache/content/output_folder.h>
#include <urlcache/content/saved_content.h>
#include <urlcache/kit/http_response_head.h>
#include <urlcache/source/entry_address.h>
#include <urlcache/store/listed_key.h>
#include <urlcache/store/listed_origin.h>
#include <urlcache/store/stored_content.h>

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <utility>

namespace quillet::host {

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// Outcomes other than Complete and Cancelled all become Incomplete, but the text still carries the
// exact outcome name. `kept` is passed on separately, since the outcome alone does not tell
// whether a file remains.
SaveResult resultOf(const urlcache::ContentReport &report, bool kept)
{
    SaveResult result;
    result.kept = kept;
    switch (report.outcome) {
    case urlcache::ContentOutcome::Complete:
        result.outcome = SaveResult::Outcome::Complete;
        break;
    case urlcache::ContentOutcome::Cancelled:
        result.outcome = SaveResult::Outcome::Cancelled;
        break;
    default:
        result.outcome = SaveResult::Outcome::Incomplete;
        break;
    }
    result.text = QString::fromLatin1(urlcache::contentOutcomeName(report.outcome));
    // The message is added after a colon, as in "<outcome name>: <message>"; without one the name
    // stands alone.
    if (!report.message.empty())
        result.text += QStringLiteral(": ") + QString::fromStdString(report.message);
    return result;
}

} // namespace

// Looks only at the two texts and opens nothing, so true does not promise that the content is
// still there; StoredEntry::open finds that out.
bool mayKeepContent(const QString &address, const QString &localPath)
{
    return !localPath.isEmpty() && urlcache::addressKind(address.toStdString()) == urlcache::AddressKind::CachedUrl;
}

// Empty when the row has no local file, no store is installed, or the store knows no origin for
// the file.
QString originText(const QString &localPath)
{
    const std::shared_ptr<urlcache::UrlCacheStore> store = urlcache::currentUrlCacheStore();
    if (localPath.isEmpty() || !store)
        return {};
    const std::optional<urlcache::SourceOrigin> origin = urlcache::originOfListedFile(*store, localPath.toStdString());
    return origin ? QString::fromStdString(origin->summary()) : QString();
}

// Only an empty key or a missing store ends this early; an empty local path is passed on to the
// description.
QString keyText(const QString &localPath, const QString &key)
{
    const std::shared_ptr<urlcache::UrlCacheStore> store = urlcache::currentUrlCacheStore();
    if (key.isEmpty() || !store)
        return {};
    return QString::fromStdString(
        urlcache::describeListedKey(*store, localPath.toStdString(), key.toStdString()).summary());
}

QString contentFileName(const QString &address)
{
    return QString::fromStdString(urlcache::contentFileName(address.toStdString()));
}

// `head` is filled only when `response` holds a value, so code that reads either one through `->`
// needs an open entry.
struct StoredEntry::Data {
    urlcache::StoredResponseResult response;
    std::optional<urlcache::HttpResponseHead> head;
};

struct SaveFolder::Data {
    urlcache::OutputFolder folder;
};

// The head is built once the response sits in its final place on the heap. Moving a StoredEntry
// later moves only the pointer, so the two stay together.
StoredEntry::StoredEntry(std::unique_ptr<Data> data)
    : m_data(std::move(data))
{
    if (m_data->response)
        m_data->head.emplace(m_data->response->head);
}

// Defaulted here because unique_ptr needs the complete Data type to destroy it. A moved-from entry
// has no Data, so even isOpen() must not be called on it.
StoredEntry::StoredEntry(StoredEntry &&) noexcept = default;
StoredEntry &StoredEntry::operator=(StoredEntry &&) noexcept = default;
StoredEntry::~StoredEntry() = default;

StoredEntry StoredEntry::open(const QString &address, const QString &localPath)
{
    const std::shared_ptr<urlcache::UrlCacheStore> store = urlcache::currentUrlCacheStore();
    // With no store installed the entry reports NoContent, so callers meet one kind of failure and
    // problem() has a text for it.
    if (!store) {
        return StoredEntry(std::make_unique<Data>(
            Data { urlcache::StoredResponseResult(urlcache::StoredResponseError::NoContent), std::nullopt }));
    }
    return StoredEntry(std::make_unique<Data>(
        Data { urlcache::openStoredResponse(*store, localPath.toStdString(), address.toStdString()), std::nullopt }));
}

bool StoredEntry::isOpen() const
{
    return static_cast<bool>(m_data->response);
}

QString StoredEntry::problem() const
{
    if (isOpen())
        return {};
    if (m_data->response.failure().kind == urlcache::StoredResponseError::NoContent)
        return QStringLiteral("The entry keeps no content (it may be gone since the list was made).");
    return QStringLiteral("The cached content cannot be read: %1.")
        .arg(QString::fromStdString(m_data->response.failure().message));
}

// This and the following readers of the response or its head dereference without a check: call
// them only while isOpen() is true.
QString StoredEntry::application() const
{
    return QString::fromStdString(m_data->response->application);
}

QString StoredEntry::profile() const
{
    return QString::fromStdString(m_data->response->profile);
}

QString StoredEntry::store() const
{
    return QString::fromStdString(m_data->response->store);
}

QString StoredEntry::topLevelSite() const
{
    return QString::fromStdString(m_data->response->topLevelSite);
}

QString StoredEntry::statusLine() const
{
    return fromUtf8(m_data->head->statusLine());
}

// Headers keep their stored order, and a repeated name gives one pair for each occurrence, which a
// map would lose.
QList<QPair<QString, QString>> StoredEntry::headers() const
{
    QList<QPair<QString, QString>> headers;
    for (std::size_t i = 0; i < m_data->head->headerCount(); ++i)
        headers.append({ fromUtf8(m_data->head->headerName(i)), fromUtf8(m_data->head->headerValue(i)) });
    return headers;
}

// A missing header and one with an empty value both come back as empty text.
QString StoredEntry::header(const char *name) const
{
    return QString::fromStdString(m_data->head->header(name).value_or(std::string()));
}

std::uint64_t StoredEntry::storedSize() const
{
    return m_data->response->storedSize();
}

// Collects the body in memory under `limit`. `cut` and `note` are written on every call and must
// not be null; `note` is empty when the report has no message.
QByteArray StoredEntry::content(std::uint64_t limit, bool *cut, QString *note) const
{
    urlcache::MemoryContentSink sink(limit);
    const urlcache::ContentReport report = urlcache::writeContent(*m_data->response, sink);
    *cut = sink.full();
    *note = QString::fromStdString(report.message);
    return QByteArray::fromStdString(sink.bytes());
}

// Writes to a working file in the target's folder and gives it the chosen name only after the
// content is written, so a failed save does not leave a partial file under that name.
SaveResult StoredEntry::saveAs(const QString &path, const WriteProgress &progress) const
{
    const QFileInfo chosen(path);
    const std::string name = QFile::encodeName(chosen.fileName()).toStdString();
    urlcache::Result<urlcache::OutputFolder, urlcache::OutputFolderError> folder
        = urlcache::OutputFolder::open(QFile::encodeName(chosen.absolutePath()).toStdString(), ::geteuid());
    std::string working;
    // A folder that did not open leaves the descriptor invalid as well, so the one check below
    // covers both failures. Only the folder failure brings a message; otherwise the text stays
    // empty.
    urlcache::UniqueFd fd = folder ? folder->createWorkingFile(name, working) : urlcache::UniqueFd();
    if (!fd.isValid()) {
        SaveResult result;
        result.outcome = SaveResult::Outcome::CannotWrite;
        if (!folder)
            result.text = QString::fromStdString(folder.failure().message);
        return result;
    }
    bool keep = false;
    urlcache::ContentReport report = urlcache::writeContentToFile(std::move(fd), *m_data->response, keep, progress);
    // A failed rename withdraws `keep`, so the working file is removed below. The outcome
    // WriteFailed then reaches the caller as Incomplete with kept false, not as CannotWrite, which
    // is used when writing never began.
    if (keep && !folder->replaceFile(working, name)) {
        keep = false;
        report.outcome = urlcache::ContentOutcome::WriteFailed;
        report.message = "the written file could not take its name";
    }
    if (!keep)
        folder->removeFile(working);
    return resultOf(report, keep);
}

// saveContent works out the file's name from the address inside the already open folder, so unlike
// saveAs no path is split here and no folder is opened for each entry.
SaveResult StoredEntry::saveInto(const SaveFolder &folder, const QString &address, const WriteProgress &progress) const
{
    const urlcache::SavedContent saved
        = urlcache::saveContent(folder.m_data->folder, *m_data->response, address.toStdString(), progress);
    return resultOf(saved.report, saved.saved);
}

SaveFolder::SaveFolder(std::unique_ptr<Data> data)
    : m_data(std::move(data))
{
}

SaveFolder::SaveFolder(SaveFolder &&) noexcept = default;
SaveFolder &SaveFolder::operator=(SaveFolder &&) noexcept = default;
SaveFolder::~SaveFolder() = default;

// `problem` is written only on failure, and must then not be null; on success it keeps what the
// caller had in it.
std::optional<SaveFolder> SaveFolder::open(const QString &path, QString *problem)
{
    urlcache::Result<urlcache::OutputFolder, urlcache::OutputFolderError> folder
        = urlcache::OutputFolder::open(QFile::encodeName(path).toStdString(), ::geteuid());
    if (!folder) {
        *problem = QString::fromStdString(folder.failure().message);
        return std::nullopt;
    }
    return SaveFolder(std::make_unique<Data>(Data { std::move(folder).value() }));
}

} // namespace quillet::host
