// Addresses recovered from cache keys, tag by tag.

#include "urlcache/firefox/cache2_key.h"

#include <gtest/gtest.h>

namespace {

using quillet::urlcache::firefox::cache2KeyAddress;
using quillet::urlcache::firefox::parseCache2Key;

struct KeyCase {
    const char *name;
    const char *key;
    const char *url; // nullptr: refused
    const char *originSuffix;
    const char *idExtension;
    bool anonymous;
};

void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class CacheKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CacheKey, GivesTheAddressAfterItsTags)
{
    const KeyCase &c = GetParam();
    const auto parsed = parseCache2Key(c.key);
    const auto address = cache2KeyAddress(c.key);
    if (c.url == nullptr) {
        EXPECT_FALSE(parsed) << parsed->url;
        EXPECT_FALSE(address) << *address;
        return;
    }
    EXPECT_EQ(address, c.url);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->url, c.url);
    EXPECT_EQ(parsed->originSuffix, c.originSuffix);
    EXPECT_EQ(parsed->idExtension, c.idExtension);
    EXPECT_EQ(parsed->anonymous, c.anonymous);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, CacheKey,
    ::testing::Values(
        KeyCase{"partitioned", "O^partitionKey=%28http%2C127.0.0.1%29,:http://127.0.0.1:18431/app.js",
                "http://127.0.0.1:18431/app.js", "^partitionKey=%28http%2C127.0.0.1%29", "", false},
        KeyCase{"about_page", ":about:home", "about:home", "", "", false},
        // A ':' inside a tag value does not start the address.
        KeyCase{"colon_inside_a_tag", "O^firstPartyDomain=a:b,a,~12,:http://x/p?q=1:2", "http://x/p?q=1:2", "^firstPartyDomain=a:b",
                "12", true},
        // ",," is a ',' inside a value; the address is taken verbatim, commas and all.
        KeyCase{"doubled_commas", "~1,,2,,,:http://x/a,b", "http://x/a,b", "", "1,2,", false},
        KeyCase{"legacy_tags_and_escapes", "a,b,i7,:http://x/'%22%25", "http://x/'%22%25", "", "", true},
        KeyCase{"unknown_tag", "zunknown tag,:http://x/", "http://x/", "", "", false},
        KeyCase{"empty", "", nullptr, "", "", false},
        KeyCase{"no_tags_no_colon", "http://x/", nullptr, "", "", false},
        KeyCase{"tag_without_end", "O^userContextId=2", nullptr, "", "", false},
        KeyCase{"tags_without_address", "a,", nullptr, "", "", false},
        KeyCase{"empty_address", "a,:", nullptr, "", "", false},
        KeyCase{"value_running_into_the_address", "O^x=1,,:http://x/", nullptr, "", "", false}),
    [](const ::testing::TestParamInfo<KeyCase> &param) { return std::string(param.param.name); });

} // namespace
