// Entry addresses: which kind of source holds an address, and the readings of
// a cookie address.

#include <urlcache/source/entry_address.h>

#include <gtest/gtest.h>

namespace {

using quillet::urlcache::AddressKind;
using quillet::urlcache::addressKind;
using quillet::urlcache::CookieAddress;
using quillet::urlcache::formatCookieAddress;
using quillet::urlcache::parseCookieAddress;
using quillet::urlcache::visitedUrlOf;

// The prefix counts only at the very start and as a whole, including the blank after "Visited:",
// but nothing has to follow it. Whatever matches neither prefix, even the empty address, is a
// cached URL.
TEST(EntryAddress, KindFollowsThePrefixExactly)
{
    const struct {
        const char *address;
        AddressKind kind;
    } cases[] = {
        { "Cookie:sid@127.0.0.1/", AddressKind::Cookie },
        { "Cookie:", AddressKind::Cookie },
        { "Visited: http://127.0.0.1/", AddressKind::Visited },
        { "Visited: ", AddressKind::Visited },
        { "cookie:sid@127.0.0.1/", AddressKind::CachedUrl }, // the prefixes are case-sensitive
        { "Visited:http://127.0.0.1/", AddressKind::CachedUrl },
        { "http://127.0.0.1/Cookie:", AddressKind::CachedUrl },
        { "", AddressKind::CachedUrl },
    };
    for (const auto &c : cases)
        EXPECT_EQ(addressKind(c.address), c.kind) << c.address;
    EXPECT_EQ(visitedUrlOf("Visited: http://a/"), "http://a/");
    // The address is unescaped on the way out: the four characters \xFF become one byte and the
    // doubled backslash becomes one.
    EXPECT_EQ(visitedUrlOf("Visited: http://a/\\xFF\\\\"), "http://a/\xff\\");
    EXPECT_EQ(visitedUrlOf("http://a/"), std::nullopt);
}

TEST(EntryAddress, CookieAddressReadsBackIntoTheColumnsItWasMadeFrom)
{
    const struct {
        const char *name;
        const char *address;
        // Compared in order, with the shortest name first. Empty when the address has no '@' or
        // lacks the cookie prefix.
        std::vector<CookieAddress> readings;
    } cases[] = {
        { "plain", "Cookie:sid@127.0.0.1/", { { "sid", "127.0.0.1", "/" } } },
        { "deep_path", "Cookie:sid@.example.com/a/b", { { "sid", ".example.com", "/a/b" } } },
        { "empty_name", "Cookie:@127.0.0.1/", { { "", "127.0.0.1", "/" } } },
        { "empty_path", "Cookie:sid@127.0.0.1", { { "sid", "127.0.0.1", "" } } },
        { "at_in_name", "Cookie:a@b@127.0.0.1/", { { "a@b", "127.0.0.1", "/" } } },
        // '@' in the path: also read as a name up to the last '@' with an empty path.
        { "at_in_path", "Cookie:sid@127.0.0.1/x@y",
            { { "sid", "127.0.0.1", "/x@y" }, { "sid@127.0.0.1/x", "y", "" } } },
        { "sql_and_percent", "Cookie:x' OR '1'='1%@h/'%", { { "x' OR '1'='1%", "h", "/'%" } } },
        // A name with '/' and '@' can be read two ways; both rows would list under this address.
        { "two_readings", "Cookie:we/ird@na/me@127.0.0.1/",
            { { "we/ird", "na", "/me@127.0.0.1/" }, { "we/ird@na/me", "127.0.0.1", "/" } } },
        { "no_at", "Cookie:sid", {} },
        { "not_a_cookie", "http://a@b/", {} },
    };
    for (const auto &c : cases) {
        EXPECT_EQ(parseCookieAddress(c.address), c.readings) << c.name;
        // Each reading must format back to the very same address, including both of
        // "two_readings"; that is what makes them equally valid candidates for a row.
        for (const CookieAddress &reading : c.readings) {
            std::string formatted;
            formatCookieAddress(formatted, reading.name, reading.host, reading.path);
            EXPECT_EQ(formatted, c.address) << c.name;
        }
    }
}

} // namespace
