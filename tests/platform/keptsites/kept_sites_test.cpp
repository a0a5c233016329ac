// Which addresses a kept-sites list keeps, and which of its lines it refuses.

#include <keptsites/address_host.h>
#include <keptsites/kept_sites.h>

#include <QString>

#include <gtest/gtest.h>

#include <ostream>

using quillet::keptsites::hostOfAddress;
using quillet::keptsites::KeptSites;
using quillet::keptsites::LineProblem;

namespace {

// One row of the tables below. The flag is the answer expected from both overloads of
// keepsAddress, the UTF-8 one and the UTF-16 one.
struct SiteCase {
    const char *list; // lines separated by '\n'
    const char *address; // as the store shows it, UTF-8
    bool kept;
};

// GoogleTest prints the parameter of a failing case through this operator. Without it the output
// would be the raw bytes of the struct, mostly pointers, which do not tell the list or the
// address.
std::ostream &operator<<(std::ostream &out, const SiteCase &c)
{
    return out << '[' << c.list << "] " << c.address;
}

class KeptSiteMatch : public testing::TestWithParam<SiteCase> { };

TEST_P(KeptSiteMatch, AddressAgainstList)
{
    const SiteCase &c = GetParam();
    const KeptSites sites = KeptSites::fromText(QString::fromUtf8(c.list));
    // The address is checked as UTF-8 here and as UTF-16 below. Both must agree, so a change to
    // one overload's parsing that misses the other fails on the same row.
    EXPECT_EQ(sites.keepsAddress(std::string_view(c.address)), c.kept);
    // The windows hand over their texts as UTF-16.
    EXPECT_EQ(sites.keepsAddress(QAnyStringView(QString::fromUtf8(c.address))), c.kept);
}

INSTANTIATE_TEST_SUITE_P(Hosts, KeptSiteMatch,
    testing::Values(
        // A host below its registrable domain keeps that host alone.
        SiteCase { "mail.example.org", "https://mail.example.org/inbox", true },
        SiteCase { "mail.example.org", "https://MAIL.Example.ORG:8443/inbox", true },
        SiteCase { "mail.example.org", "https://mail.example.org./", true },
        SiteCase { "mail.example.org", "https://user:pw@mail.example.org:8443/", true },
        SiteCase { "mail.example.org", "https://www.example.org/", false },
        SiteCase { "mail.example.org", "https://example.org/", false },
        SiteCase { "mail.example.org", "https://a.mail.example.org/", false },
        SiteCase { "mail.example.org", "Visited: https://mail.example.org/?q=1", true },
        SiteCase { "mail.example.org", "Cookie:SID@mail.example.org/", true },
        SiteCase { "mail.example.org", "Cookie:SID@.mail.example.org/mail", true },
        // The parent domain's cookie belongs to the parent, not to this host.
        SiteCase { "mail.example.org", "Cookie:SID@.example.org/", false },
        // A single name that no rule makes a public suffix is a site.
        SiteCase { "localhost", "http://localhost:8080/", true },
        SiteCase { "localhost", "http://other.localhost/", false },
        // Written with a port or as a URL, the line still names the host.
        SiteCase { "mail.example.org:443", "https://mail.example.org/", true },
        SiteCase { "https://mail.example.org/inbox", "http://mail.example.org:80/", true }));

INSTANTIATE_TEST_SUITE_P(RegistrableDomains, KeptSiteMatch,
    testing::Values(SiteCase { "example.co.uk", "https://example.co.uk/", true },
        SiteCase { "example.co.uk", "https://www.example.co.uk/a", true },
        SiteCase { "example.co.uk", "https://a.b.example.co.uk/", true },
        SiteCase { "example.co.uk", "Cookie:id@.example.co.uk/", true },
        SiteCase { "example.co.uk", "Cookie:id@www.example.co.uk/", true },
        SiteCase { "example.co.uk", "https://other.co.uk/", false },
        SiteCase { "example.co.uk", "https://co.uk/", false },
        SiteCase { "example.org", "Visited: https://shop.example.org/cart", true },
        SiteCase { "EXAMPLE.org.", "https://example.org/", true },
        // A domain under a private public suffix is a site of its own.
        SiteCase { "me.github.io", "https://me.github.io/", true },
        SiteCase { "me.github.io", "https://blog.me.github.io/", true },
        SiteCase { "me.github.io", "https://you.github.io/", false }));

INSTANTIATE_TEST_SUITE_P(PublicSuffixesAndLookAlikes, KeptSiteMatch,
    testing::Values(SiteCase { "co.uk", "https://example.co.uk/", false },
        SiteCase { "co.uk", "https://co.uk/", false }, SiteCase { "github.io", "https://me.github.io/", false },
        SiteCase { "org", "https://example.org/", false }, SiteCase { "example.org", "https://notexample.org/", false },
        SiteCase { "example.org", "https://example.org.evil.test/", false },
        SiteCase { "example.org", "https://evil.test/example.org", false },
        SiteCase { "example.org", "https://example.org@evil.test/", false },
        SiteCase { "example.org", "https://evil.test/?next=https://example.org/", false },
        SiteCase { "example.org", "Cookie:example.org@evil.test/", false },
        SiteCase { "example.org", "Cookie:a@b@evil.test/example.org", false },
        SiteCase { "example.org", "Cookie:a@b@example.org/", true },
        SiteCase { "example.org", "Visited: https://evil.test/example.org", false },
        SiteCase { "example.org", "https://example.org-evil.test/", false }));

INSTANTIATE_TEST_SUITE_P(IpAddresses, KeptSiteMatch,
    testing::Values(SiteCase { "10.0.0.1", "http://10.0.0.1/", true },
        SiteCase { "10.0.0.1", "http://10.0.0.1:8080/x", true }, SiteCase { "10.0.0.1", "http://10.0.0.2/", false },
        SiteCase { "10.0.0.1", "http://10.0.0.10/", false },
        SiteCase { "192.168.1.0/24", "http://192.168.1.77:8080/", true },
        SiteCase { "192.168.1.0/24", "Cookie:a@192.168.1.5/", true },
        SiteCase { "192.168.1.0/24", "http://192.168.2.1/", false },
        SiteCase { "192.168.1.0/24", "http://192.168.1.5.evil.test/", false },
        SiteCase { "192.168.1.0/24", "http://[::ffff:192.168.1.9]/", true },
        SiteCase { "192.168.1.5/24", "http://192.168.1.200/", true },
        SiteCase { "fd00::/8", "http://[fd12:3456::1]:8080/", true },
        SiteCase { "fd00::/8", "http://[fe80::1]/", false }, SiteCase { "fd00::/8", "http://253.0.0.1/", false },
        SiteCase { "::1", "http://[::1]:3000/", true }, SiteCase { "::1", "Cookie:a@::1/", true },
        SiteCase { "::1", "Cookie:a@[::1]/", true }, SiteCase { "[::1]:8080", "http://[0:0::1]/", true },
        SiteCase { "::1", "http://[::2]/", false }, SiteCase { "fe80::/10", "http://[fe80::1%25eth0]/", true },
        SiteCase { "127.0.0.1", "http://localhost/", false }));

// The Unicode and the xn-- spelling of a name are equal on either side, in any letter case, so a
// list may use one and the store the other. Accents count: bucher is not bücher. The last two rows
// repeat the suffix rule for such names, as 公司.cn is a public suffix and 例子.公司.cn a site under it.
INSTANTIATE_TEST_SUITE_P(InternationalNames, KeptSiteMatch,
    testing::Values(SiteCase { "bücher.example", "https://xn--bcher-kva.example/", true },
        SiteCase { "bücher.example", "https://bücher.example/", true },
        SiteCase { "bücher.example", "https://BÜCHER.example/", true },
        SiteCase { "bücher.example", "https://www.xn--bcher-kva.example/", true },
        SiteCase { "xn--bcher-kva.example", "https://bücher.example/", true },
        SiteCase { "XN--BCHER-KVA.example", "Cookie:a@.bücher.example/", true },
        SiteCase { "bücher.example", "https://bucher.example/", false },
        SiteCase { "例子.公司.cn", "https://www.xn--fsqu00a.xn--55qx5d.cn/", true },
        SiteCase { "公司.cn", "https://xn--fsqu00a.xn--55qx5d.cn/", false }));

// Where an address has no host, nothing can match, even if the kept name appears in its path or
// data. A blob address is the exception in this group, because it wraps a full URL whose host
// counts.
INSTANTIATE_TEST_SUITE_P(AddressesWithoutAHost, KeptSiteMatch,
    testing::Values(SiteCase { "example.org", "file:///home/me/example.org", false },
        SiteCase { "example.org", "data:text/plain,example.org", false },
        SiteCase { "example.org", "about:blank", false }, SiteCase { "example.org", "", false },
        SiteCase { "example.org", "Cookie:", false },
        SiteCase { "example.org", "blob:https://example.org/0c8a-11", true }));

// A cookie name may hold '@' and '/': an address that reads as a kept
// site's cookie and as another site's is kept only when both are kept.
INSTANTIATE_TEST_SUITE_P(CookieNamesThatLookLikeAHost, KeptSiteMatch,
    testing::Values(SiteCase { "example.com", "Cookie:x@example.com/y@.evil.test/", false },
        SiteCase { "example.com\nevil.test", "Cookie:x@example.com/y@.evil.test/", true },
        SiteCase { "example.com", "Cookie:na@me@example.com/p@th", true },
        SiteCase { "example.com", "Cookie:a/b@example.com/", true }));

// The host comes back as it was written: Example.org keeps its capital and .example.org its
// leading dot, so evening these out is left to the matching. Only the brackets of an IPv6 address
// are taken off. No host is an empty result, not an error.
TEST(KeptSiteHosts, AddressesGiveTheirHost)
{
    // Some rows tempt a simple search into the wrong answer. The second :// in a query must not
    // win over the first, the @ in the cookie path /p@th must not count as the end of the name,
    // and the :// inside a javascript address does not start a host.
    const struct {
        std::string_view address;
        std::string_view host;
    } cases[] = {
        { "https://Example.org:8443/a?b#c", "Example.org" },
        { "https://u:p@example.org/", "example.org" },
        { "https://example.org?x=http://other.test/", "example.org" },
        { "http://[fd00::1]:80/", "fd00::1" },
        { "Visited: https://example.org/", "example.org" },
        { "Cookie:name@.example.org/path", ".example.org" },
        { "Cookie:na@me@example.org/p@th", "example.org" },
        { "Cookie:name@example.org", "example.org" },
        { "Cookie:name", "" },
        { "javascript:alert('://x')", "" },
        { "file:///etc/hosts", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(hostOfAddress(c.address), c.host) << c.address;
}

TEST(KeptSiteLines, LinesThatNameNoSiteAreReportedWithTheirNumberAndTheRestApplies)
{
    const QString text = QStringLiteral("# sites I stay logged in to\r\n" // 1
                                        "example.org\r\n" // 2
                                        "co.uk\n" // 3
                                        "\n" // 4
                                        "mail.example.net   # work\n" // 5
                                        "two sites.test\n" // 6
                                        "10.0.0.0/33\n" // 7
                                        "fd00::/129\n" // 8
                                        "bad..name.test\n" // 9
                                        "example.org/path\n" // 10
                                        "10.1.0.0/x\n" // 11
                                        "host.test:http\n" // 12
                                        "https:///nothing\n" // 13
                                        "10.0.0.0/8\n" // 14
                                        "github.io"); // 15
    std::vector<LineProblem> problems;
    const KeptSites sites = KeptSites::fromText(text, &problems);

    // The reasons are fragments looked up inside the full text, so the wording around them may
    // change without touching this table. The order is that of the lines in the list.
    const struct {
        int line;
        const char *text;
        const char *reason;
    } expected[] = {
        { 3, "co.uk", "is a public suffix" },
        { 6, "two sites.test", "holds a space" },
        { 7, "10.0.0.0/33", "the length is above 32" },
        { 8, "fd00::/129", "the length is above 128" },
        { 9, "bad..name.test", "is not a host name" },
        { 10, "example.org/path", "is not an address range" },
        { 11, "10.1.0.0/x", "is no number" },
        { 12, "host.test:http", "is not a host name" },
        { 13, "https:///nothing", "names no host" },
        { 15, "github.io", "is a public suffix" },
    };
    // This has to be an ASSERT: the loop below indexes expected by the position in problems, and a
    // surplus problem would read past the end of the array.
    ASSERT_EQ(problems.size(), std::size(expected));
    for (std::size_t i = 0; i < problems.size(); ++i) {
        SCOPED_TRACE(problems[i].describe().toStdString());
        EXPECT_EQ(problems[i].line, expected[i].line);
        EXPECT_EQ(problems[i].text, QString::fromUtf8(expected[i].text));
        EXPECT_TRUE(problems[i].reason.contains(QString::fromUtf8(expected[i].reason)));
    }
    // One message is compared whole, to fix how line number, quoted text and reason are joined.
    // The loop above checks only the parts.
    EXPECT_EQ(problems[0].describe(),
        QStringLiteral("line 3: \"co.uk\" is a public suffix, not a site; name a domain under it"));

    EXPECT_EQ(sites.size(), 3U);
    EXPECT_TRUE(sites.keepsAddress(std::string_view("https://www.example.org/")));
    EXPECT_TRUE(sites.keepsAddress(std::string_view("Cookie:a@mail.example.net/")));
    EXPECT_TRUE(sites.keepsAddress(std::string_view("http://10.200.0.1/")));
    EXPECT_FALSE(sites.keepsAddress(std::string_view("https://www.example.net/")));
}

TEST(KeptSiteLines, AListOfCommentsAndBadLinesKeepsNothing)
{
    std::vector<LineProblem> problems;
    // The spaces around co.uk are trimmed before the line is judged. Either way there is one
    // problem, as the comment and the blank line add none.
    const KeptSites sites = KeptSites::fromText(u"# nothing yet\n\n co.uk \n", &problems);
    EXPECT_TRUE(sites.isEmpty());
    EXPECT_EQ(problems.size(), 1U);
    // The refused suffix must leave no trace. If it were kept as a domain, every site under co.uk
    // would match.
    EXPECT_FALSE(sites.keepsAddress(std::string_view("https://example.co.uk/")));
    // A default-constructed list behaves like an empty one and can be asked without being filled
    // first.
    EXPECT_FALSE(KeptSites().keepsAddress(QAnyStringView(u"https://example.org/")));
}

} // namespace
