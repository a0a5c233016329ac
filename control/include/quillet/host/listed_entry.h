#pragma once
// What a window learns of one listed row beyond its columns: which store it
// came from, what its key tells, and the response its store keeps for it.
// Every answer comes from the store the control lists (shown_store.h), by the
// row's address, local file and key exactly as the control gave them, so a
// row is always looked up where it was listed.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quillet::host {

// Whether a row of this address and local file may keep content: cached
// addresses do, cookies and visited addresses never.
bool mayKeepContent(const QString &address, const QString &localPath);
// The store the row came from, in one line (engine, application, profile,
// kind of store); empty when no store of the home lists that file.
QString originText(const QString &localPath);
// What the row's key tells: its partition, container, private browsing;
// empty when it tells nothing.
QString keyText(const QString &localPath, const QString &key);
// The file name the content of `address` is saved under by default.
QString contentFileName(const QString &address);

// Told the bytes written so far while content is saved; false cancels.
using WriteProgress = std::function<bool(std::uint64_t written)>;

// What became of one save of content.
struct SaveResult {
    enum class Outcome {
        Complete, // all of it, as the page received it
        Cancelled, // stopped by the progress callback; no file kept
        Incomplete, // written only in part, or not at all; `text` says why
        CannotWrite, // the file or folder could not be made; `text` says why when known
    };
    Outcome outcome = Outcome::Complete;
    bool kept = false; // a file is there
    QString text; // the outcome in words, with what it does not say itself
};

class SaveFolder;

// The stored response of one listed row, open for reading.
class StoredEntry {
public:
    // Opens the response of the row listed with `address` and `localPath`.
    static StoredEntry open(const QString &address, const QString &localPath);
    StoredEntry(StoredEntry &&) noexcept;
    StoredEntry &operator=(StoredEntry &&) noexcept;
    ~StoredEntry();

    bool isOpen() const;
    // Why it is not open, as a sentence for a message box.
    QString problem() const;

    // Where it is kept: the application, its profile (may be empty), the kind
    // of store, and the top-level site it is kept for (empty: every site).
    QString application() const;
    QString profile() const;
    QString store() const;
    QString topLevelSite() const;
    QString statusLine() const;
    QList<QPair<QString, QString>> headers() const;
    // The value of header `name` ("" when it has none).
    QString header(const char *name) const;
    std::uint64_t storedSize() const;

    // The content as the page received it, at most `limit` bytes; `cut` is
    // set when there was more, `note` to what the outcome did not say.
    QByteArray content(std::uint64_t limit, bool *cut, QString *note) const;
    // Saves the content as the file `path` the user chose, in place of a
    // file of that name: written under a hidden name beside it first, so a
    // save that fails or is cancelled leaves the old file as it was.
    SaveResult saveAs(const QString &path, const WriteProgress &progress) const;
    // Saves the content as a new file of `folder`, named after the address.
    SaveResult saveInto(const SaveFolder &folder, const QString &address, const WriteProgress &progress) const;

private:
    struct Data;
    explicit StoredEntry(std::unique_ptr<Data> data);
    std::unique_ptr<Data> m_data;
};

// A folder content is saved into, made when missing, for the user who runs us.
class SaveFolder {
public:
    // Empty with `problem` set when it cannot be made or opened.
    static std::optional<SaveFolder> open(const QString &path, QString *problem);
    SaveFolder(SaveFolder &&) noexcept;
    SaveFolder &operator=(SaveFolder &&) noexcept;
    ~SaveFolder();

private:
    friend class StoredEntry;
    struct Data;
    explicit SaveFolder(std::unique_ptr<Data> data);
    std::unique_ptr<Data> m_data;
};

} // namespace quillet::host
