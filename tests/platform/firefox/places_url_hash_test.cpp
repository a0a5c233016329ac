// The address hash Firefox files its pages under, checked against values
// Firefox itself gives.

#include <urlcache/firefox/places_url_hash.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using quillet::urlcache::firefox::placesUrlHash;
using quillet::urlcache::firefox::placesUrlHashes;

TEST(PlacesUrlHash, MatchesFirefox)
{
    std::string dataUrl = "data:image/png;base64,";
    for (int i = 0; i < 500; ++i)
        dataUrl += "iVBORw0KGgoAAA"; // longer than the 1500 bytes hashed
    const struct {
        std::string url;
        std::int64_t hash;
    } cases[] = {
        { "http://www.example.com", 0x72262c1a3496 },
        { "http://user:pass@foo:21/bar;par?b#c", 0x722661d218a7 },
        { "https://github.com/mozilla/application-services/", 0x2b12e7bd7fcd },
        { "place:transition=7&sort=4", 0xf434ac2b2daf },
        { "www.example.com", 0x8b149337 }, // no scheme: 32 bits only
        { dataUrl, 0x9736d65d86d9 },
    };
    for (const auto &c : cases)
        EXPECT_EQ(placesUrlHash(c.url), c.hash) << c.url.substr(0, 60);
}

TEST(PlacesUrlHash, AddressBeyondAsciiIsLookedUpUnderBothByteReadings)
{
    EXPECT_EQ(placesUrlHashes("http://a/").size(), 1u);
    const auto hashes = placesUrlHashes("http://a/\xC3\xA9");
    ASSERT_EQ(hashes.size(), 2u);
    EXPECT_EQ(hashes[0], placesUrlHash("http://a/\xC3\xA9"));
    EXPECT_NE(hashes[0], hashes[1]);
}

} // namespace
