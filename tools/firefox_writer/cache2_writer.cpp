/*
 * Builds the bytes and the name of a Firefox disk-cache entry in memory; writing them to disk is
 * the caller's part. The body comes first, then a hash word, the metadata that word covers, and a
 * trailer ending in the body's size, from which a reader finds where the metadata begins. The key
 * goes into both the metadata and the file name, so both calls need the same one.
 */
#include "cache2_writer.h"

#include <urlcache/firefox/lookup2_hash.h>

#include <QCryptographicHash>

#include <span>

namespace quillet::firefoxwriter {

namespace {

constexpr std::size_t kChunkSize = std::size_t { 256 } * 1024;

void appendBigEndian32(std::string &out, std::uint32_t value)
{
    out.push_back(static_cast<char>(value >> 24));
    out.push_back(static_cast<char>(value >> 16));
    out.push_back(static_cast<char>(value >> 8));
    out.push_back(static_cast<char>(value));
}

std::uint32_t hashOf(std::string_view bytes)
{
    return urlcache::firefox::lookup2Hash(
        std::span(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()));
}

} // namespace

std::string cache2FileBytes(const Cache2EntryContent &content)
{
    // Everything after the hash word; the hash covers exactly that.
    std::string covered;
    // An empty body gets no hashes; one of 262145 bytes gets two, the second over a single byte.
    // The low 16 bits of each are kept, high byte first.
    for (std::size_t offset = 0; offset < content.data.size(); offset += kChunkSize) {
        const std::uint32_t chunkHash = hashOf(std::string_view(content.data).substr(offset, kChunkSize));
        covered.push_back(static_cast<char>(chunkHash >> 8));
        covered.push_back(static_cast<char>(chunkHash));
    }
    appendBigEndian32(covered, content.version);
    appendBigEndian32(covered, content.fetchCount);
    appendBigEndian32(covered, content.lastFetched);
    appendBigEndian32(covered, content.lastModified);
    appendBigEndian32(covered, content.frecency);
    appendBigEndian32(covered, content.expirationTime);
    // The size leaves out the NUL appended after the key.
    appendBigEndian32(covered, static_cast<std::uint32_t>(content.key.size()));
    // The header is thus 28 bytes in version 1 and 32 from version 2 on.
    if (content.version >= 2)
        appendBigEndian32(covered, content.flags);
    covered += content.key;
    covered.push_back('\0');
    for (const auto &[name, value] : content.elements) {
        covered += name;
        covered.push_back('\0');
        covered += value;
        covered.push_back('\0');
    }

    std::string file = content.data;
    appendBigEndian32(file, hashOf(covered));
    file += covered;
    if (content.version >= 4)
        appendBigEndian32(file, content.version);
    appendBigEndian32(file, static_cast<std::uint32_t>(content.data.size()));
    return file;
}

std::string cache2FileName(const std::string &key)
{
    return QCryptographicHash::hash(
        QByteArrayView(key.data(), static_cast<qsizetype>(key.size())), QCryptographicHash::Sha1)
        .toHex()
        .toUpper()
        .toStdString();
}

std::string responseHead(const std::string &statusLine, const std::vector<std::string> &headers)
{
    std::string head = statusLine + "\r\n";
    for (const std::string &header : headers)
        head += header + "\r\n";
    return head;
}

} // namespace quillet::firefoxwriter
