#include "row_writers.h"

#include "escaping.h"

#include <ansi/ansi_code_page.h>
#include <keptsites/kept_sites.h>
#include <quillet/host/kept_entry.h>
#include <rows/cache_csv.h>
#include <urlcache/api/url_cache_api.h>
#include <urlcache/store/listed_key.h>

#include <utility>
#include <vector>

namespace quillet::cli {

namespace {

using rows::kCacheRowFieldCount;

// Text lines in a code page, encoded a batch at a time.
class EncodedLines {
public:
    EncodedLines(OutputSink &sink, const plat::AnsiCodePage &codePage)
        : m_sink(sink)
        , m_codePage(codePage)
    {
    }
    QString &batch() { return m_batch; }
    void lineDone()
    {
        if (m_batch.size() >= (1 << 16))
            flush();
    }
    void flush()
    {
        const QStringView view(m_batch);
        m_sink.write(m_codePage.fromUtf16(std::u16string_view(view.utf16(), static_cast<std::size_t>(view.size()))));
        m_batch.clear();
    }

private:
    OutputSink &m_sink;
    const plat::AnsiCodePage &m_codePage;
    QString m_batch;
};

// Aligned columns, with the address, the one text of no bounded length,
// last. The widths come from the first rows, held back until kAlignRows of
// them are in; a longer text further down pushes the rest of its line along.
class TextRowWriter final : public RowWriter {
public:
    TextRowWriter(OutputSink &sink, const plat::AnsiCodePage &codePage)
        : m_sink(sink)
        , m_lines(sink, codePage)
    {
    }

    void write(const ListedRow &row) override
    {
        std::array<QString, kCacheRowFieldCount> texts;
        for (std::size_t i = 0; i < texts.size(); ++i)
            texts[i] = escapeControlCharacters(row.texts[i], m_escaped).toString();
        if (m_aligned) {
            writeLine(texts);
            return;
        }
        m_held.push_back(std::move(texts));
        if (m_held.size() >= kAlignRows)
            align();
    }
    bool finish() override
    {
        if (!m_aligned)
            align();
        m_lines.flush();
        return m_sink.flush();
    }

private:
    static constexpr std::size_t kAlignRows = 1000;
    // Display order: the seven fields with the address moved to the end.
    static constexpr std::array<int, kCacheRowFieldCount> kOrder = { rows::Name, rows::Size, rows::Expires,
        rows::LastModified, rows::LastAccessed, rows::LastChecked, rows::InternetAddress };

    void align()
    {
        const std::array<QString, kCacheRowFieldCount> captions = { QStringLiteral("Name"),
            QStringLiteral("Internet Address"), QStringLiteral("Size"), QStringLiteral("Expires"),
            QStringLiteral("Last Modified"), QStringLiteral("Last Accessed"), QStringLiteral("Last Checked") };
        for (std::size_t i = 0; i < m_widths.size(); ++i)
            m_widths[i] = captions[i].size();
        for (const auto &texts : m_held) {
            for (std::size_t i = 0; i < m_widths.size(); ++i)
                m_widths[i] = std::max(m_widths[i], texts[i].size());
        }
        m_aligned = true;
        writeLine(captions);
        for (const auto &texts : m_held)
            writeLine(texts);
        m_held = {};
    }

    void writeLine(const std::array<QString, kCacheRowFieldCount> &texts)
    {
        QString &line = m_lines.batch();
        for (std::size_t position = 0; position < kOrder.size(); ++position) {
            const auto field = static_cast<std::size_t>(kOrder[position]);
            const QString &text = texts[field];
            if (position + 1 == kOrder.size()) {
                line += text;
                break;
            }
            const qsizetype padding = std::max<qsizetype>(0, m_widths[field] - text.size());
            if (field == rows::Size) // numbers line up on the right
                line += QString(padding, u' ') + text;
            else
                line += text + QString(padding, u' ');
            line += QLatin1String("  ");
        }
        line += u'\n';
        m_lines.lineDone();
    }

    OutputSink &m_sink;
    EncodedLines m_lines;
    QString m_escaped;
    bool m_aligned = false;
    std::vector<std::array<QString, kCacheRowFieldCount>> m_held;
    std::array<qsizetype, kCacheRowFieldCount> m_widths {};
};

// The Find window's export lines, through the same writer.
class CsvRowWriter final : public RowWriter {
public:
    CsvRowWriter(OutputSink &sink, const plat::AnsiCodePage &codePage)
        : m_sink(sink)
        , m_writer(codePage, [this](std::string_view bytes) {
            m_sink.write(bytes);
            return !m_sink.failed();
        })
    {
    }
    void write(const ListedRow &row) override { m_writer.writeRow(row.texts); }
    bool finish() override { return m_writer.finish() && m_sink.flush(); }

private:
    OutputSink &m_sink;
    rows::CacheCsvWriter m_writer;
};

const char *entryKind(std::uint32_t type)
{
    if ((type & plat::COOKIE_CACHE_ENTRY) != 0)
        return "cookie";
    if ((type & plat::URLHISTORY_CACHE_ENTRY) != 0)
        return "history";
    return "cache";
}

// A JSON string, or null for an empty text.
void appendJsonStringOrNull(std::string &out, const std::string &utf8)
{
    if (utf8.empty())
        out += "null";
    else
        appendJsonString(out, utf8);
}

// Where the entry comes from: engine, installation ("native", "snap",
// "flatpak") with its package (the snap's name, the flatpak's ID),
// application, profile and store; null where the source cannot tell.
void appendJsonOrigin(std::string &out, const urlcache::SourceOrigin &origin)
{
    const std::string installation
        = origin.isKnown() ? std::string(urlcache::installationName(origin.installation)) : std::string();
    const std::pair<const char *, const std::string *> fields[]
        = { { "engine", &origin.engine }, { "installation", &installation }, { "package", &origin.package },
              { "application", &origin.application }, { "profile", &origin.profile }, { "store", &origin.store } };
    for (const auto &[name, value] : fields) {
        out.append(",\"").append(name).append("\":");
        appendJsonStringOrNull(out, *value);
    }
}

// What tells the entry from others of its address in its store: the top-level
// site it is partitioned under, its container by name, private browsing, and
// other attributes; null, false and empty where there are none.
void appendJsonKey(std::string &out, const urlcache::ListedKey &key)
{
    out += ",\"partition\":";
    appendJsonStringOrNull(out, key.description.partition);
    out += ",\"container\":";
    appendJsonStringOrNull(out, key.container);
    out += key.description.privateBrowsing ? ",\"privateBrowsing\":true" : ",\"privateBrowsing\":false";
    out += ",\"attributes\":[";
    for (std::size_t i = 0; i < key.description.others.size(); ++i) {
        if (i > 0)
            out += ',';
        appendJsonString(out, key.description.others[i]);
    }
    out += ']';
}

// One object a line: the seven texts under the Find window's column keys,
// then the entry's own values, then whether a deletion would keep it.
class JsonRowWriter final : public RowWriter {
public:
    JsonRowWriter(OutputSink &sink, const keptsites::KeptSites *kept)
        : m_sink(sink)
        , m_kept(kept)
    {
        m_line.reserve(1024);
    }

    bool wantsEntries() const override { return true; }

    void write(const ListedRow &row) override
    {
        static constexpr const char *kKeys[kCacheRowFieldCount] = { "{\"name\":", ",\"url\":", ",\"size\":",
            ",\"expires\":", ",\"lastModified\":", ",\"lastAccessed\":", ",\"lastChecked\":" };
        m_line.clear();
        for (std::size_t i = 0; i < row.texts.size(); ++i) {
            m_line += kKeys[i];
            appendJsonString(m_line, row.texts[i]);
        }
        const ObservedEntry *observed = row.entry;
        if (observed != nullptr) {
            const urlcache::CacheEntry &e = observed->entry;
            m_line += ",\"address\":";
            appendJsonString(m_line, e.url);
            m_line += ",\"bytes\":";
            m_line += std::to_string(e.size);
            m_line += ",\"expiresUtc\":";
            appendJsonIsoTime(m_line, e.expires);
            m_line += ",\"lastModifiedUtc\":";
            appendJsonIsoTime(m_line, e.lastModified);
            m_line += ",\"lastAccessedUtc\":";
            appendJsonIsoTime(m_line, e.lastAccess);
            m_line += ",\"lastCheckedUtc\":";
            appendJsonIsoTime(m_line, e.lastSync);
            m_line += ",\"kind\":\"";
            m_line += entryKind(e.type);
            m_line += "\",\"type\":";
            m_line += std::to_string(e.type);
            appendJsonOrigin(m_line, observed->origin->parts);
            m_line += ",\"localPath\":";
            appendJsonString(m_line, e.localFileName);
            appendJsonKey(m_line, urlcache::describeListedKey(observed->origin->source, e.key));
        } else {
            // Not paired with its entry: only what the control reported is known.
            m_line += ",\"address\":null,\"bytes\":null,\"expiresUtc\":null,\"lastModifiedUtc\":null,"
                      "\"lastAccessedUtc\":null,\"lastCheckedUtc\":null,\"kind\":null,\"type\":null,"
                      "\"engine\":null,\"installation\":null,\"package\":null,\"application\":null,"
                      "\"profile\":null,\"store\":null,\"localPath\":";
            appendJsonString(m_line, row.localPath);
            appendJsonKey(m_line, urlcache::describeListedKey(nullptr, row.key.toString().toStdString()));
        }
        if (row.jsonExtra != nullptr)
            m_line += *row.jsonExtra;
        m_line += isKept(row) ? ",\"kept\":true}\n" : ",\"kept\":false}\n";
        m_sink.write(m_line);
    }
    bool finish() override { return m_sink.flush(); }

private:
    bool isKept(const ListedRow &row) const
    {
        if (m_kept == nullptr || m_kept->isEmpty())
            return false;
        if (row.entry != nullptr)
            return host::keepsListedEntry(
                *m_kept, std::string_view(row.entry->entry.url), row.entry->entry.localFileName, row.entry->entry.key);
        return m_kept->keepsAddress(QAnyStringView(row.texts[rows::InternetAddress]));
    }

    OutputSink &m_sink;
    const keptsites::KeptSites *m_kept;
    std::string m_line;
};

} // namespace

std::unique_ptr<RowWriter> makeRowWriter(
    OutputFormat format, OutputSink &sink, const plat::AnsiCodePage &codePage, const keptsites::KeptSites *kept)
{
    switch (format) {
    case OutputFormat::Csv:
        return std::make_unique<CsvRowWriter>(sink, codePage);
    case OutputFormat::Json:
        return std::make_unique<JsonRowWriter>(sink, kept);
    case OutputFormat::Text:
        break;
    }
    return std::make_unique<TextRowWriter>(sink, codePage);
}

} // namespace quillet::cli
