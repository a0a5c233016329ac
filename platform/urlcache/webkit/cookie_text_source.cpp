/*
 * Lists and deletes the cookies of a tab-separated text file. openCursor() reads the whole file,
 * and the cursor parses that copy line by line, so a walk shows the file as it was when opened.
 * deleteEntries() reads it afresh, copies all but the matching lines and puts the result in the
 * file's place. Both use parseCookieLine() and addressOf(), so an address a walk reports is one a
 * deletion matches.
 */
#include "cookie_text_source.h"

#include <urlcache/kit/byte_source.h>
#include <urlcache/kit/file_io.h>
#include <urlcache/kit/replace_file.h>
#include <urlcache/kit/safe_delete.h>
#include <urlcache/source/entry_address.h>
#include <urlcache/source/entry_types.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>

namespace quillet::urlcache::webkit {

namespace {

constexpr std::string_view kHttpOnlyPrefix = "#HttpOnly_";
// A cookie jar is a few hundred kilobytes; anything far larger is not one.
constexpr std::uint64_t kMaxFileSize = 64u << 20;

// The one address codec of every engine: bytes that cannot be shown as they
// are come escaped, so the address names this line's cookie and no other.
std::string addressOf(const TextCookie &cookie)
{
    std::string address;
    formatCookieAddress(address, cookie.name, cookie.host, cookie.path);
    return address;
}

// The file's bytes, read without following a link; nothing when it is missing,
// not a regular file or implausibly large.
std::optional<std::string> readJar(const SafeFolder &folder, const std::string &name)
{
    if (!folder.isOpen())
        return std::nullopt;
    const FileByteSource file(folder.descriptor(), name.c_str(), std::size_t { 0 });
    if (!file.isOpen() || file.size() > kMaxFileSize)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(file.size()), '\0');
    if (!file.read(0, std::span(reinterpret_cast<std::uint8_t *>(bytes.data()), bytes.size())))
        return std::nullopt;
    return bytes;
}

// Calls `visit(line, next)` for every line; `next` is where the following line starts.
template <typename Visit> void forEachLine(std::string_view text, Visit visit)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // `line` has lost its line end, but start and next still span it: "ab\r\ncd" gives ("ab",
        // 0, 4) and then ("cd", 4, 6).
        visit(line, start, next);
        start = next;
    }
}

class TextCookieCursor final : public EntryCursor {
public:
    TextCookieCursor(std::string text, std::string path)
        : m_text(std::move(text))
        , m_path(std::move(path))
    {
    }

    bool next(CacheEntry &entry) override
    {
        while (m_position < m_text.size()) {
            // The last line may lack a line end: find() then gives npos, min() the text's size,
            // and m_position ends up one past it, which stops the loop.
            const std::size_t end = std::min(m_text.find('\n', m_position), m_text.size());
            std::string_view line = std::string_view(m_text).substr(m_position, end - m_position);
            m_position = end + 1;
            if (line.ends_with('\r'))
                line.remove_suffix(1);
            const std::optional<TextCookie> cookie = parseCookieLine(line);
            if (!cookie)
                continue;
            entry.url = addressOf(*cookie);
            entry.localFileName = m_path;
            entry.type = plat::COOKIE_CACHE_ENTRY | plat::NORMAL_CACHE_ENTRY;
            entry.size = cookie->value.size();
            entry.expires = fileTimeFromUnixSeconds(cookie->expiry);
            // The line records no time but the expiry; zeroing these keeps a reused entry from
            // showing those of the one before.
            entry.lastModified = entry.lastAccess = entry.lastSync = 0;
            return true;
        }
        return false;
    }

private:
    std::string m_text;
    std::string m_path;
    std::size_t m_position = 0;
};

// A name for the replacement file that no other writer uses at the same time.
std::string temporaryName(const std::string &name)
{
    // The process id keeps processes apart, the clock reading the calls within one: process 41 at
    // tick 900 gives .cookies.txt.quillet-41-900.
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    return "." + name + ".quillet-" + std::to_string(::getpid()) + "-" + std::to_string(ticks);
}

} // namespace

// The fields returned are views into `line`, so the text behind it must outlive the cookie.
std::optional<TextCookie> parseCookieLine(std::string_view line)
{
    if (line.starts_with(kHttpOnlyPrefix))
        line.remove_prefix(kHttpOnlyPrefix.size());
    else if (line.empty() || line.front() == '#')
        return std::nullopt;
    std::array<std::string_view, 7> fields;
    std::size_t count = 0;
    // Empty fields count too: a line that ends with the tab after the name has seven, the last an
    // empty value. One more tab starts an eighth, and the line is no cookie.
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        if (count == fields.size())
            return std::nullopt; // more than seven fields
        fields[count++] = line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start);
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
    if (count != fields.size() || fields[0].empty() || fields[5].empty())
        return std::nullopt;
    TextCookie cookie;
    cookie.host = fields[0];
    cookie.path = fields[2];
    cookie.name = fields[5];
    cookie.value = fields[6];
    const std::string_view expiry = fields[4];
    // The whole field must be one number that fits 64 bits: "12x" stops early, and an empty or too
    // large one gives an error.
    const auto [end, error] = std::from_chars(expiry.data(), expiry.data() + expiry.size(), cookie.expiry);
    if (error != std::errc() || end != expiry.data() + expiry.size())
        return std::nullopt;
    return cookie;
}

CookieTextSource::CookieTextSource(const HomeContext &home, const std::string &filePath,
    std::vector<std::string> applicationFolders, std::string description)
    : m_home(home)
    , m_application(home, std::move(applicationFolders))
    , m_description(std::move(description))
{
    // Splits at the last slash: /a/b/cookies.txt gives /a/b and cookies.txt, and a bare name gets
    // the folder ".". The cursor's path and holdsLocalFile() join the two again with one slash.
    const std::size_t slash = filePath.find_last_of('/');
    m_folder = slash == std::string::npos ? std::string(".") : filePath.substr(0, slash);
    m_fileName = slash == std::string::npos ? filePath : filePath.substr(slash + 1);
}

std::unique_ptr<EntryCursor> CookieTextSource::openCursor()
{
    std::optional<std::string> text = readJar(SafeFolder(m_home, m_folder), m_fileName);
    if (!text)
        return nullptr;
    return std::make_unique<TextCookieCursor>(std::move(*text), m_folder + '/' + m_fileName);
}

DeleteOutcome CookieTextSource::deleteEntries(std::string_view url)
{
    const SafeFolder folder(m_home, m_folder);
    const std::optional<std::string> text = readJar(folder, m_fileName);
    if (!text)
        return DeleteOutcome::NotFound;
    std::string kept;
    kept.reserve(text->size());
    bool found = false;
    // Kept lines are copied with their own line ends, so comments and lines that do not parse stay
    // byte for byte. When several lines share the address, all of them go.
    forEachLine(*text, [&](std::string_view line, std::size_t start, std::size_t next) {
        const std::optional<TextCookie> cookie = parseCookieLine(line);
        if (cookie && addressOf(*cookie) == url)
            found = true;
        else
            kept.append(*text, start, next - start);
    });
    // Decided before asking about the application, so an absent address is NotFound even while it
    // runs.
    if (!found)
        return DeleteOutcome::NotFound;
    if (m_application.applicationRuns())
        return DeleteOutcome::InUse;
    // Works through the folder descriptor the jar was read from, so reading and replacing concern
    // the same folder even if its path changes meanwhile.
    return replaceFileAt(folder.descriptor(), m_fileName, std::as_bytes(std::span(kept)), temporaryName(m_fileName))
        ? DeleteOutcome::Deleted
        : DeleteOutcome::Failed;
}

} // namespace quillet::urlcache::webkit
