#pragma once
// Files written by Chromium 156 (Debian build) while it browsed the test site
// on 127.0.0.1, kept byte for byte under tests/data/chromium.

#include "files.h"

#include <string>

namespace quillet::fixtures {

// Cache_Data/a01bb67c504f4a30_0: /img/a.png, 209-byte body, max-age=3600, Last-Modified.
inline const std::string kRealImageEntry = test_support::readFixture("chromium/a01bb67c504f4a30_0");

// Cache_Data/index-dir/the-real-index after shutdown: ten entries.
inline const std::string kRealIndex = test_support::readFixture("chromium/the-real-index");

// Cache_Data/397ba0dff690abcb_s from another run (port 35359): three ranges of
// 512 bytes at 0, 512 and 4096 of /media/big.bin.
inline const std::string kRealSparseFile = test_support::readFixture("chromium/397ba0dff690abcb_s");

} // namespace quillet::fixtures
