#pragma once
// Writes WebKit network cache records the way WebKitGTK 2.50 lays them out
// (storage version 17, or 16): `Version N/salt`, the record files under
// `Records/<partition hash>/Resource/<key hash>`, and bodies over 16 KiB in
// `Blobs/<body hash>` with a `<key hash>-blob` hard link beside the record.
// Every hash is WebKit's own (SHA-1 over the salt and the data); only the two
// integrity checksums, which readers of the listing never check, are not.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quillet::webkitwriter {

using Salt = std::array<std::uint8_t, 8>;
using Digest = std::array<std::uint8_t, 20>;

struct CachedResponse {
    std::string partition; // empty: no partitioning
    std::string type = "Resource";
    std::string identifier; // the request URL without fragment
    std::string range; // empty: a whole resource
    std::string url; // the response URL; the identifier when empty
    std::string mimeType = "text/html";
    std::string statusText = "OK";
    std::string httpVersion = "HTTP/1.1";
    std::uint16_t status = 200;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    double timeStamp = 0; // seconds since 1970
};

// Bodies larger than this go to Blobs/, as in WebKit.
inline constexpr std::size_t kMaximumInlineBodySize = 16 * 1024;

class NetworkCacheWriter {
public:
    // `webKitCacheDir` is the WebKitCache folder; writes `Version <version>/salt`.
    explicit NetworkCacheWriter(
        const std::string &webKitCacheDir, Salt salt = { 1, 2, 3, 4, 5, 6, 7, 8 }, std::uint32_t version = 17);

    // The record's bytes, with the body inline or not.
    std::vector<std::uint8_t> encode(const CachedResponse &response, bool bodyInline) const;
    // Writes the record (and its body link); returns the record's path.
    std::string write(const CachedResponse &response) const;

    Digest keyHash(const CachedResponse &response) const;
    Digest partitionHash(const std::string &partition) const;
    Digest saltedHash(const std::string &data) const;
    std::string versionDir() const { return m_versionDir; }
    std::string resourceDir(const std::string &partition) const;

private:
    std::string m_versionDir;
    Salt m_salt;
    std::uint32_t m_version;
};

std::string hexOf(const Digest &digest);

} // namespace quillet::webkitwriter
