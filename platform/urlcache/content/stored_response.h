#pragma once
// The response a browser keeps for one cache entry: its status line and
// headers, and where its body lies in the browser's files. The body is never
// held in memory: it is a list of pieces of one open file, read on demand,
// each checked against the file's size by the engine's reader that made it.

#include <urlcache/kit/byte_source.h>
#include <urlcache/kit/result.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quillet::urlcache {

// One stretch of the body: `length` bytes at `fileOffset` of the body file,
// which are bytes [resourceOffset, resourceOffset + length) of the resource.
struct BodyPiece {
    std::uint64_t fileOffset = 0;
    std::uint64_t resourceOffset = 0;
    std::uint64_t length = 0;
    bool operator==(const BodyPiece &) const = default;
};

struct StoredResponse {
    // The status line and header lines, one per line (CRLF), as HttpResponseHead reads them.
    std::string head;
    // The file the pieces are read from; null when the body is empty.
    std::unique_ptr<ByteSource> bodyFile;
    // In resource order, not overlapping. A complete body is one piece from
    // offset 0 (or none when it is empty).
    std::vector<BodyPiece> pieces;
    // The body was kept in ranges (Chromium's sparse data, a WebKit range
    // record): holes between the pieces are parts the browser never fetched.
    bool ranged = false;
    // The browser kept the body decoded already (WebKit): Content-Encoding
    // still names what the server sent, but there is nothing to undo.
    bool decodedByBrowser = false;
    // The browser marks the body as cut short (a download it stopped).
    bool truncated = false;
    // Where it is kept, for people: the application as its users know it
    // ("Brave (Flatpak)"; the source's own description when that is not
    // known), its profile (empty when the application has none) and the kind
    // of store ("cache").
    std::string application;
    std::string profile;
    std::string store;
    // The top-level site the browser keeps this entry for when it partitions
    // its cache by site, as the browser writes it: a URL such as
    // "https://example.org" (Chromium, Firefox) or a host (WebKit). Empty
    // when the entry serves every site.
    std::string topLevelSite;

    std::uint64_t storedSize() const;
    // Where the last piece ends in the resource.
    std::uint64_t extent() const;
};

enum class StoredResponseError {
    NotHere, // the entry is not one of this source's (another source may hold it)
    NoContent, // the entry has no stored response (cookies, visited addresses)
    Unreadable, // the entry's files are missing, unreadable or damaged; the message says which
};

using StoredResponseResult = Result<StoredResponse, StoredResponseError>;

// What a reader of one engine finds in an entry's files before they are tied
// to an open file: the head and where the body lies.
struct ResponseLayout {
    std::string head;
    std::vector<BodyPiece> pieces;
    bool ranged = false;
    bool truncated = false;
};

} // namespace quillet::urlcache
