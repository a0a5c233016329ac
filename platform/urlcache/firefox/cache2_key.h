#pragma once
// The key of a Firefox cache entry: a list of tags, each ending in ',' (a ','
// inside a value is doubled), then ':' and the address verbatim, e.g.
//   O^partitionKey=%28http%2C127.0.0.1%29,a,:http://127.0.0.1:8080/app.js
// Tags: 'O' origin attributes (partition, container), 'a' anonymous load,
// 'p' private browsing, '~' a variant of the same address (e.g. POST), and
// the legacy 'b' and 'i<n>'. None of them is part of the address.

#include <optional>
#include <string>
#include <string_view>

namespace quillet::urlcache::firefox {

// The address, as a view into `key`. The key is read tag by tag, so a ':'
// inside a tag value is never taken for the start of the address. Nothing
// when the key ends before its ':' or the address is empty.
std::optional<std::string_view> cache2KeyAddress(std::string_view key);

// The top-level site a key is partitioned by, from the partitionKey of its
// origin attributes ("%28https%2Cexample.org%29" is "(https,example.org)",
// a port may follow the host): "https://example.org". Empty when the key has
// no partition key or one that cannot be read.
std::string cache2KeyPartitionSite(std::string_view key);

} // namespace quillet::urlcache::firefox
