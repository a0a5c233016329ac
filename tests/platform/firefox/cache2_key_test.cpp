// Addresses recovered from cache keys, tag by tag.

#include <urlcache/firefox/cache2_key.h>

#include <gtest/gtest.h>

namespace {

using quillet::urlcache::firefox::cache2KeyAddress;
using quillet::urlcache::firefox::cache2KeyPartitionSite;

struct KeyCase {
    const char *name;
    const char *key;
    const char *url; // nullptr: refused
};

void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.name;
}

class CacheKey : public ::testing::TestWithParam<KeyCase> { };

TEST_P(CacheKey, GivesTheAddressAfterItsTags)
{
    const KeyCase &c = GetParam();
    const auto address = cache2KeyAddress(c.key);
    if (c.url == nullptr)
        EXPECT_FALSE(address) << *address;
    else
        EXPECT_EQ(address, c.url);
}

INSTANTIATE_TEST_SUITE_P(Keys, CacheKey,
    ::testing::Values(KeyCase { "partitioned", "O^partitionKey=%28http%2C127.0.0.1%29,:http://127.0.0.1:18431/app.js",
                          "http://127.0.0.1:18431/app.js" },
        KeyCase { "about_page", ":about:home", "about:home" },
        // A ':' inside a tag value does not start the address.
        KeyCase { "colon_inside_a_tag", "O^firstPartyDomain=a:b,a,~12,:http://x/p?q=1:2", "http://x/p?q=1:2" },
        // ",," is a ',' inside a value; the address is taken verbatim, commas and all.
        KeyCase { "doubled_commas", "~1,,2,,,:http://x/a,b", "http://x/a,b" },
        KeyCase { "legacy_tags_and_escapes", "a,b,i7,:http://x/'%22%25", "http://x/'%22%25" },
        KeyCase { "unknown_tag", "zunknown tag,:http://x/", "http://x/" }, KeyCase { "empty", "", nullptr },
        KeyCase { "no_tags_no_colon", "http://x/", nullptr },
        KeyCase { "tag_without_end", "O^userContextId=2", nullptr }, KeyCase { "tags_without_address", "a,", nullptr },
        KeyCase { "empty_address", "a,:", nullptr },
        KeyCase { "value_running_into_the_address", "O^x=1,,:http://x/", nullptr }),
    [](const ::testing::TestParamInfo<KeyCase> &param) { return std::string(param.param.name); });

// The top-level site a key is partitioned by, from its origin attributes.
TEST(CacheKey, GivesTheSiteOfItsPartitionKey)
{
    const struct {
        const char *key;
        const char *site; // empty: not partitioned, or not readable
    } cases[] = {
        { "O^partitionKey=%28http%2C127.0.0.1%29,:http://127.0.0.1:18431/app.js", "http://127.0.0.1" },
        { "O^partitionKey=%28https%2Cexample.org%2C8443%29,a,:https://cdn.test/x", "https://example.org:8443" },
        { "O^userContextId=2&partitionKey=%28https%2Cexample.org%29,:https://cdn.test/x", "https://example.org" },
        { "a,O^partitionKey=%28https%2Cexample.org%2C~%29,:https://cdn.test/x", "https://example.org" },
        { "O^partitionKey=(https,,example.org),:https://cdn.test/x", "https://example.org" },
        { "O^userContextId=2,:https://cdn.test/x", "" },
        { ":https://cdn.test/x", "" },
        { "O^partitionKey=%28https%29,:https://cdn.test/x", "" },
        { "O^partitionKey=junk,:https://cdn.test/x", "" },
        // A partition key in the address is not one of the tags.
        { "a,:https://cdn.test/?O^partitionKey=%28https%2Cevil.test%29", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(cache2KeyPartitionSite(c.key), c.site) << c.key;
}

} // namespace
