/*
 * Turns one HTTP response into a WebKit cache record on disk. The constructor lays down the
 * version folder and the salt that the later hashes depend on. write() then picks inline or blob
 * storage by body size, has encode() build the bytes, and names the file with the same key hash
 * that encode() puts inside it. The encoder appends fields back to back, so the order of calls in
 * encode() is the file format itself.
 */
#include "network_cache_writer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <unistd.h>

#include <cstring>
#include <stdexcept>

namespace quillet::webkitwriter {

namespace {

// What WebKitGTK 2.50.6 writes after the status code of a plain 200 response
// (flags, source, network metrics, private-relay flag and so on); copied from
// real records.
constexpr std::uint8_t kResponseTail[] = {
    0x01,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x01,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x02,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
    0x00,
};

class Encoder {
public:
    // Copies the value's memory as it stands, so the byte order is the host's and the width comes
    // from T. Callers cast or rely on a field's declared type: the uint16_t status takes two
    // bytes, and widening it would shift all that follows.
    template <typename T> void number(T value)
    {
        const auto *bytes = reinterpret_cast<const std::uint8_t *>(&value);
        m_bytes.insert(m_bytes.end(), bytes, bytes + sizeof(T));
    }
    // A 32-bit length, a one-byte encoding flag, then the characters: "OK" becomes 02 00 00 00 01
    // 4F 4B on a little-endian machine.
    void string(const std::string &text)
    {
        number(static_cast<std::uint32_t>(text.size()));
        number(std::uint8_t { 1 }); // Latin-1
        bytes(text);
    }
    // A length of all ones with no flag byte after it, which keeps a missing string apart from an
    // empty one (length 0 plus the flag).
    void nullString() { number(std::uint32_t { 0xFFFFFFFF }); }
    void bytes(const std::string &data) { m_bytes.insert(m_bytes.end(), data.begin(), data.end()); }
    void bytes(const std::uint8_t *data, std::size_t size) { m_bytes.insert(m_bytes.end(), data, data + size); }
    void digest(const Digest &value) { bytes(value.data(), value.size()); }
    // Stands in for WebKit's integrity checksum, which the listing skips.
    void checksum() { digest(sha1(std::string(m_bytes.begin(), m_bytes.end()))); }
    std::vector<std::uint8_t> &data() { return m_bytes; }

    static Digest sha1(const std::string &data)
    {
        const QByteArray hash
            = QCryptographicHash::hash(QByteArrayView(data.data(), qsizetype(data.size())), QCryptographicHash::Sha1);
        Digest out {};
        std::memcpy(out.data(), hash.constData(), out.size());
        return out;
    }

private:
    std::vector<std::uint8_t> m_bytes;
};

void writeFile(const std::string &path, const void *data, std::size_t size)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(static_cast<const char *>(data), qint64(size)) != qint64(size))
        throw std::runtime_error("cannot write " + path);
}

} // namespace

std::string hexOf(const Digest &digest)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : digest) {
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0xF]);
    }
    return text;
}

NetworkCacheWriter::NetworkCacheWriter(const std::string &webKitCacheDir, Salt salt, std::uint32_t version)
    : m_versionDir(webKitCacheDir + "/Version " + std::to_string(version))
    , m_salt(salt)
    , m_version(version)
{
    // Making Blobs creates the version folder above it too, which the salt file needs. An existing
    // folder is accepted, but its salt file is overwritten.
    if (!QDir().mkpath(QString::fromStdString(m_versionDir + "/Blobs")))
        throw std::runtime_error("cannot make " + m_versionDir);
    writeFile(m_versionDir + "/salt", m_salt.data(), m_salt.size());
}

Digest NetworkCacheWriter::saltedHash(const std::string &data) const
{
    return Encoder::sha1(std::string(m_salt.begin(), m_salt.end()) + data);
}

Digest NetworkCacheWriter::partitionHash(const std::string &partition) const
{
    return saltedHash(partition);
}

Digest NetworkCacheWriter::keyHash(const CachedResponse &response) const
{
    // The parts are joined without separators, and an empty range adds nothing. The file name and
    // the record's contents both use this hash and must agree.
    return saltedHash(response.partition + response.type + response.identifier + response.range);
}

std::string NetworkCacheWriter::resourceDir(const std::string &partition) const
{
    return m_versionDir + "/Records/" + hexOf(partitionHash(partition)) + "/Resource";
}

std::vector<std::uint8_t> NetworkCacheWriter::encode(const CachedResponse &response, bool bodyInline) const
{
    // The header is built first because the record stores its hash and length ahead of it.
    Encoder header;
    header.number(std::uint8_t { 0 }); // not a null response
    header.string(response.url.empty() ? response.identifier : response.url);
    header.string(response.mimeType);
    header.number(static_cast<std::int64_t>(response.body.size()));
    header.string(std::string()); // text encoding
    header.string(response.statusText);
    header.string(response.httpVersion);
    header.number(static_cast<std::uint64_t>(response.headers.size()));
    for (const auto &[name, value] : response.headers) {
        header.string(name);
        header.string(value);
    }
    header.number(response.status);
    header.bytes(kResponseTail, sizeof kResponseTail);
    header.checksum();
    // Taken after checksum(), so the stored header hash and size cover the checksum too.
    const std::string headerBytes(header.data().begin(), header.data().end());

    Encoder record;
    record.number(m_version);
    record.string(response.partition);
    record.string(response.type);
    record.string(response.identifier);
    if (response.range.empty())
        record.nullString();
    else
        record.string(response.range);
    record.digest(keyHash(response));
    record.digest(partitionHash(response.partition));
    record.number(response.timeStamp);
    record.digest(saltedHash(headerBytes));
    record.number(static_cast<std::uint64_t>(headerBytes.size()));
    // Hash and size are stored even when the body is kept outside; the hash is also the blob's
    // file name.
    record.digest(saltedHash(response.body));
    record.number(static_cast<std::uint64_t>(response.body.size()));
    record.number(static_cast<std::uint8_t>(bodyInline ? 1 : 0));
    // Covers the fields up to here; header and body follow and have their own hashes above.
    record.checksum();
    record.bytes(headerBytes);
    if (bodyInline)
        record.bytes(response.body);
    return std::move(record.data());
}

std::string NetworkCacheWriter::write(const CachedResponse &response) const
{
    const std::string folder
        = m_versionDir + "/Records/" + hexOf(partitionHash(response.partition)) + '/' + response.type;
    if (!QDir().mkpath(QString::fromStdString(folder)))
        throw std::runtime_error("cannot make " + folder);
    // A body of exactly 16384 bytes stays inline; one of 16385 goes to Blobs/.
    const bool bodyInline = response.body.size() <= kMaximumInlineBodySize;
    const std::vector<std::uint8_t> bytes = encode(response, bodyInline);
    std::string path = folder + '/' + hexOf(keyHash(response));
    writeFile(path, bytes.data(), bytes.size());
    if (!bodyInline) {
        const std::string blob = m_versionDir + "/Blobs/" + hexOf(saltedHash(response.body));
        // The name is derived from the content, so a blob that exists is shared instead of written
        // again.
        if (!QFile::exists(QString::fromStdString(blob)))
            writeFile(blob, response.body.data(), response.body.size());
        ::unlink((path + "-blob").c_str());
        // link() fails when the new name already exists, hence the unlink just before. That call's
        // result is ignored because having no old link to remove is no error.
        if (::link(blob.c_str(), (path + "-blob").c_str()) != 0)
            throw std::runtime_error("cannot link " + path + "-blob");
    }
    return path;
}

} // namespace quillet::webkitwriter
