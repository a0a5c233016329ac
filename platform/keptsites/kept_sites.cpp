/*
 * Turns a text list of sites into an index and answers whether a host or an address belongs to it.
 * Reading goes line by line: each line is sorted by its shape into an address range or a host,
 * checked, and added to the index, or reported with a reason. A question takes the host out of the
 * address, then tries the IP ranges or looks up the name and its parents in a hash table. Both
 * sides must bring names and addresses into the same form and hash them the same way, or listed
 * sites are no longer found. The index is filled before a KeptSites gets it and only read from
 * then on.
 */
#include "kept_sites.h"

#include "address_host.h"

#include <QByteArray>
#include <QUrl>

#include <libpsl.h>

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <bit>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <optional>
#include <unordered_set>

namespace quillet::keptsites {

namespace {

// ---- The Public Suffix List -------------------------------------------------

// The newest of the system's list and the one built into libpsl, loaded once.
class PublicSuffixes {
public:
    static const PublicSuffixes &instance()
    {
        // A function-local static is initialised once even when several threads arrive together,
        // and the list is not loaded before something first asks for it.
        static const PublicSuffixes suffixes;
        return suffixes;
    }
    const psl_ctx_t *context() const { return m_latest != nullptr ? m_latest : m_builtin; }

    // A copy would free the same m_latest a second time.
    PublicSuffixes(const PublicSuffixes &) = delete;
    PublicSuffixes &operator=(const PublicSuffixes &) = delete;

private:
    PublicSuffixes()
        : m_latest(psl_latest(nullptr))
        , m_builtin(m_latest == nullptr ? psl_builtin() : nullptr)
    {
    }
    ~PublicSuffixes() { psl_free(m_latest); }

    // Must stay declared before m_builtin, whose initialiser reads it: members are initialised in
    // the order of declaration.
    psl_ctx_t *m_latest; // owned
    const psl_ctx_t *m_builtin; // libpsl's own, never freed
};

// ---- Names --------------------------------------------------------------------

constexpr std::size_t kLongestName = 253;
constexpr std::size_t kLongestLabel = 63;

bool isAscii(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

unsigned char foldCase(unsigned char c)
{
    // One comparison covers both ends of the range, because the subtraction wraps in an unsigned
    // char. 'G' gives 6 and becomes 'g'; '0' gives 239 and stays as it is, as do bytes from 0x80
    // up.
    return static_cast<unsigned char>(c + (static_cast<unsigned char>(c - 'A') < 26 ? 'a' - 'A' : 0));
}

// A name in the form it is compared in: lower-case ASCII, Unicode labels in
// punycode. Empty when the text is no valid host name.
std::string comparableName(std::string_view text)
{
    // Callers trim outer dots first, since a dot at either end leaves an empty label and the whole
    // name is refused.
    std::string name;
    if (isAscii(text)) {
        name.assign(text);
    } else {
        // toAce gives an empty result for a name it cannot convert, which the length check below
        // turns into a refusal.
        const QByteArray ace = QUrl::toAce(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        name.assign(ace.constData(), static_cast<std::size_t>(ace.size()));
    }
    std::transform(name.begin(), name.end(), name.begin(),
        [](char c) { return static_cast<char>(foldCase(static_cast<unsigned char>(c))); });
    if (name.empty() || name.size() > kLongestName)
        return {};
    std::size_t labelLength = 0;
    for (const char c : name) {
        if (c == '.') {
            if (labelLength == 0)
                return {};
            labelLength = 0;
            continue;
        }
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!allowed || ++labelLength > kLongestLabel)
            return {};
    }
    // Zero here means that the name ended in a dot.
    return labelLength == 0 ? std::string() : name;
}

// Leading dots (a cookie's domain) and a trailing dot (the root) do not change the host.
std::string_view trimDots(std::string_view host)
{
    while (!host.empty() && host.front() == '.')
        host.remove_prefix(1);
    while (!host.empty() && host.back() == '.')
        host.remove_suffix(1);
    return host;
}

// The hash of a name is built from its last character towards its first, so
// one pass over a host gives the hash of every parent name on the way.
std::uint64_t hashStep(std::uint64_t hash, unsigned char c)
{
    return std::rotl(hash, 5) ^ foldCase(c);
}

std::uint64_t hashFinish(std::uint64_t hash, std::size_t length)
{
    // The multiplication carries differences in the low bits up into the high ones, which is where
    // the table takes its slot number from. Mixing in the length at the end lets one running hash
    // be finished separately for each parent name.
    return (hash ^ length) * 0x9E3779B97F4A7C15ULL;
}

// Must give the same value as the steps in Index::walk, which builds the hash while it goes along
// the host; a change to one needs the same change in the other.
std::uint64_t nameHash(std::string_view name)
{
    std::uint64_t hash = 0;
    for (auto it = name.rbegin(); it != name.rend(); ++it)
        hash = hashStep(hash, static_cast<unsigned char>(*it));
    return hashFinish(hash, name.size());
}

// ---- IP addresses -----------------------------------------------------------

// IPv4 addresses are held in their IPv6 form (::ffff:a.b.c.d), so one range
// type serves both and an IPv4 address written as IPv6 matches too.
using IpAddress = std::array<unsigned char, 16>;
constexpr int kIpv4InIpv6Bits = 96;

struct IpAddressHash {
    std::size_t operator()(const IpAddress &address) const
    {
        // For an IPv4 address the first eight bytes are zero, so its hash is simply the last eight
        // bytes.
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        std::memcpy(&high, address.data(), sizeof high);
        std::memcpy(&low, address.data() + sizeof high, sizeof low);
        return static_cast<std::size_t>((high * 0x9E3779B97F4A7C15ULL) ^ low);
    }
};

bool looksLikeIpv4(std::string_view host)
{
    // Only a cheap sieve that spares ordinary names the call to inet_pton: "1.2.3" passes here and
    // is refused there.
    return !host.empty() && host.back() >= '0' && host.back() <= '9'
        && std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// The address an IP literal names; an IPv6 zone ("%eth0") is left out.
std::optional<IpAddress> parseIpAddress(std::string_view text)
{
    text = text.substr(0, text.find('%'));
    char buffer[INET6_ADDRSTRLEN + 1] = {};
    // Text that would fill the buffer is refused, so at least one zero byte remains after the
    // copy; inet_pton needs that terminator.
    if (text.empty() || text.size() >= sizeof buffer)
        return std::nullopt;
    std::memcpy(buffer, text.data(), text.size());
    IpAddress address {};
    if (text.find(':') != std::string_view::npos)
        return inet_pton(AF_INET6, buffer, address.data()) == 1 ? std::optional(address) : std::nullopt;
    if (!looksLikeIpv4(text))
        return std::nullopt;
    unsigned char v4[4] = {};
    if (inet_pton(AF_INET, buffer, v4) != 1)
        return std::nullopt;
    address[10] = 0xFF;
    address[11] = 0xFF;
    std::memcpy(address.data() + 12, v4, sizeof v4);
    return address;
}

// Clears everything after the first `bits` bits. Ranges are stored masked and an address is masked
// the same way before its look-up, so membership becomes plain equality.
IpAddress masked(IpAddress address, int bits)
{
    for (int i = 0; i < 16; ++i) {
        const int keep = std::clamp(bits - i * 8, 0, 8);
        // The low byte of the shifted value is the mask: keep 8 gives 0xFF, 4 gives 0xF0 and 0
        // gives 0x00. With 100 bits, bytes 0 to 11 stay whole, byte 12 keeps its upper half and
        // the rest become zero.
        address[static_cast<std::size_t>(i)] &= static_cast<unsigned char>(0xFF00U >> keep);
    }
    return address;
}

bool isIpv4(const IpAddress &address)
{
    static constexpr unsigned char kPrefix[12] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF };
    return std::memcmp(address.data(), kPrefix, sizeof kPrefix) == 0;
}

// ---- Lines --------------------------------------------------------------------

// What one line names: a name (whole domain or one host) or an address range.
struct Site {
    std::string name;
    bool wholeDomain = false;
    IpAddress network {};
    int bits = -1; // the range's length in IPv6 bits; -1 for a name
};

// Either site is set, or reason says what is wrong; the reason is worded to follow the quoted line
// in LineProblem::describe.
struct ParsedLine {
    std::optional<Site> site;
    QString reason; // why the line names no site
};

ParsedLine refuse(const QString &reason)
{
    return { std::nullopt, reason };
}

// Reads "<address>/<length>". The text must hold a '/', which parseLine has checked.
ParsedLine rangeLine(std::string_view text)
{
    const std::size_t slash = text.rfind('/');
    std::string_view address = text.substr(0, slash);
    const std::string_view length = text.substr(slash + 1);
    if (address.size() >= 2 && address.front() == '[' && address.back() == ']')
        address = address.substr(1, address.size() - 2);
    const std::optional<IpAddress> network = parseIpAddress(address);
    if (!network)
        return refuse(QStringLiteral("is not an address range: the part before \"/\" is no IP address"));
    const int longest = isIpv4(*network) && address.find(':') == std::string_view::npos ? 32 : 128;
    int bits = 0;
    // At most three digits are let through, so the sum below cannot overflow.
    if (length.empty() || length.size() > 3
        || !std::all_of(length.begin(), length.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return refuse(QStringLiteral("is not an address range: the part after \"/\" is no number"));
    for (const char c : length)
        bits = bits * 10 + (c - '0');
    if (bits > longest)
        return refuse(QStringLiteral("is not an address range: the length is above %1").arg(longest));
    if (longest == 32)
        bits += kIpv4InIpv6Bits;
    Site site;
    site.bits = bits;
    site.network = masked(*network, bits);
    return { site, {} };
}

// Takes a host without port or brackets. An IP address is tried first, so addresses can still be
// listed when the Public Suffix List is unavailable; names then are refused.
ParsedLine hostLine(std::string_view host)
{
    if (const std::optional<IpAddress> address = parseIpAddress(host)) {
        Site site;
        // A single address is a range of full length, so it needs no look-up of its own.
        site.bits = 128;
        site.network = *address;
        return { site, {} };
    }
    const std::string name = comparableName(trimDots(host));
    if (name.empty())
        return refuse(QStringLiteral("is not a host name, IP address or address range"));
    const psl_ctx_t *suffixes = PublicSuffixes::instance().context();
    if (suffixes == nullptr)
        return refuse(QStringLiteral("cannot be checked: %1").arg(publicSuffixListProblem()));
    // Only the list's own rules make a public suffix here: a single name such
    // as "localhost" or "intranet" is a site of its own.
    if (psl_is_public_suffix2(suffixes, name.c_str(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0)
        return refuse(QStringLiteral("is a public suffix, not a site; name a domain under it"));
    const char *registrable = psl_registrable_domain(suffixes, name.c_str());
    Site site;
    site.wholeDomain = registrable != nullptr && name == registrable;
    site.name = name;
    return { site, {} };
}

// Sorts a line by its shape. The order matters: a URL also holds '/' and ':', and a bracketed
// address holds several colons, so the more specific shapes are tested first. The line must not be
// empty, because its first character is read.
ParsedLine parseLine(const QString &line)
{
    if (std::any_of(line.begin(), line.end(), [](QChar c) { return c.isSpace(); }))
        return refuse(QStringLiteral("holds a space; write one site a line"));
    const QByteArray utf8 = line.toUtf8();
    const std::string_view text(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    if (text.find("://") != std::string_view::npos) {
        const std::string_view host = hostOfUrl(text);
        return host.empty() ? refuse(QStringLiteral("is an address that names no host")) : hostLine(host);
    }
    // Without "://" a slash can only mean a range, so "example.org/path" is refused rather than
    // cut down to its host.
    if (text.find('/') != std::string_view::npos)
        return rangeLine(text);
    // A port is allowed and left out: "example.org:8080", "[::1]:8080".
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        const std::string_view after = close == std::string_view::npos ? text : text.substr(close + 1);
        if (close == std::string_view::npos || !(after.empty() || after.front() == ':'))
            return refuse(QStringLiteral("is not a host name, IP address or address range"));
        return hostLine(text.substr(1, close - 1));
    }
    // Exactly one colon means a port, as an IPv6 address has at least two. "example.org:8080" goes
    // on as "example.org", while "::1" falls through to the last line.
    if (std::count(text.begin(), text.end(), ':') == 1) {
        const std::size_t colon = text.find(':');
        const std::string_view port = text.substr(colon + 1);
        if (port.empty() || !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return refuse(QStringLiteral("is not a host name, IP address or address range"));
        return hostLine(text.substr(0, colon));
    }
    return hostLine(text);
}

} // namespace

// ---- The index ----------------------------------------------------------------

class KeptSites::Index {
public:
    // Adds a site unless it is already there; duplicates do not raise the count. Names must come
    // in the form comparableName gives, because look-ups fold only the host asked about.
    void add(Site site)
    {
        if (site.bits >= 0) {
            auto it = std::find_if(
                m_ranges.begin(), m_ranges.end(), [&](const RangeSet &set) { return set.bits == site.bits; });
            if (it == m_ranges.end())
                it = m_ranges.insert(m_ranges.end(), RangeSet { site.bits, {} });
            if (it->networks.insert(site.network).second)
                ++m_count;
            return;
        }
        // An equal name can be dropped whole: hostLine derives wholeDomain from the name alone, so
        // the two entries cannot differ.
        if (find(site.name, site.name.size(), nameHash(site.name)) != nullptr)
            return;
        m_names.push_back({ std::move(site.name), site.wholeDomain, 0 });
        // Hashed from the stored copy, since site.name has been moved from by now.
        m_names.back().hash = nameHash(m_names.back().text);
        ++m_count;
        // Keeps the table at most half full, so a probe always meets a free slot and ends. The
        // first name creates 16 slots and the ninth doubles them to 32. A rebuild places the new
        // name too, hence the else.
        if (m_names.size() * 2 > m_slots.size())
            rebuild(std::max<std::size_t>(16, m_slots.size() * 2));
        else
            place(static_cast<std::uint32_t>(m_names.size() - 1));
    }

    std::size_t count() const { return m_count; }

    // Tries IP ranges first, then names. A host made only of dots, or an empty one, is never kept.
    bool keepsHost(std::string_view host) const
    {
        host = trimDots(host);
        if (host.empty())
            return false;
        const char last = host.back();
        // A cheap test for what could be an IP address. A name such as "host1" passes it, fails to
        // parse and goes on to the name look-up.
        if ((last >= '0' && last <= '9') || host.find(':') != std::string_view::npos) {
            if (const std::optional<IpAddress> address = parseIpAddress(host))
                return keepsIpAddress(*address);
        }
        switch (walk(host)) {
        case Walk::Kept:
            return true;
        case Walk::NotKept:
            return false;
        case Walk::NotAscii:
            break;
        }
        // Only a host with a non-ASCII character reached by the walk pays for the punycode
        // conversion. The converted name is ASCII, so the second walk cannot ask for another one.
        const std::string name = comparableName(host);
        return !name.empty() && walk(name) == Walk::Kept;
    }

private:
    struct Name {
        std::string text;
        bool wholeDomain;
        std::uint64_t hash;
    };
    struct RangeSet {
        int bits;
        std::unordered_set<IpAddress, IpAddressHash> networks;
    };
    // NotAscii means undecided: the hash of the raw bytes cannot match a stored punycode name, so
    // the caller converts the host and walks again.
    enum class Walk { Kept, NotKept, NotAscii };

    // Looks up the host's own name, then each parent name, shortest first;
    // a parent counts when it was listed as a whole domain.
    Walk walk(std::string_view host) const
    {
        if (m_names.empty())
            return Walk::NotKept;
        std::uint64_t hash = 0;
        for (std::size_t i = host.size(); i-- > 0;) {
            const auto c = static_cast<unsigned char>(host[i]);
            // Checked only as the walk gets there, so a host with a Unicode label in front of a
            // kept ASCII domain is found without conversion.
            if (c >= 0x80)
                return Walk::NotAscii;
            hash = hashStep(hash, c);
            // A look-up happens only where a label starts, so a listed "example.org" does not
            // match "notexample.org".
            if (i > 0 && host[i - 1] != '.')
                continue;
            const std::size_t length = host.size() - i;
            if (length >= m_lengths.size() || !m_lengths[length])
                continue;
            const Name *found = find(host.substr(i), length, hashFinish(hash, length));
            // At i == 0 the match is the host itself, which counts for either kind of name; a
            // shorter match is a parent and must cover its whole domain.
            if (found != nullptr && (i == 0 || found->wholeDomain))
                return Walk::Kept;
        }
        return Walk::NotKept;
    }

    // Probes from the hash's slot until a match or a free slot. `length` must be the size of
    // `text`, and `hash` its finished hash.
    const Name *find(std::string_view text, std::size_t length, std::uint64_t hash) const
    {
        // Also guards the shift below: before the first rebuild m_shift is 64, and shifting a
        // 64-bit value that far is undefined.
        if (m_slots.empty())
            return nullptr;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t slot = static_cast<std::size_t>(hash >> m_shift);; slot = (slot + 1) & mask) {
            const std::uint32_t entry = m_slots[slot];
            if (entry == 0)
                return nullptr;
            const Name &name = m_names[entry - 1];
            // Equal hashes do not prove equal names, so the text decides. Only the left side is
            // folded, as stored names are lower-case already.
            if (name.hash == hash && name.text.size() == length
                && std::equal(text.begin(), text.end(), name.text.begin(), [](char a, char b) {
                       return foldCase(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b);
                   }))
                return &name;
        }
    }

    // slotCount must be a power of two and greater than the number of names: the mask and the
    // shift rely on the first, the end of each probe on the second.
    void rebuild(std::size_t slotCount)
    {
        m_slots.assign(slotCount, 0);
        // Leaves just enough top bits for a slot number: 16 slots give a shift of 60, so slots 0
        // to 15.
        m_shift = 64 - std::countr_zero(slotCount);
        for (std::uint32_t i = 0; i < m_names.size(); ++i)
            place(i);
    }

    // Enters a name without looking for an equal one; add has done that before.
    void place(std::uint32_t index)
    {
        const Name &name = m_names[index];
        const std::size_t mask = m_slots.size() - 1;
        std::size_t slot = static_cast<std::size_t>(name.hash >> m_shift);
        while (m_slots[slot] != 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = index + 1;
        // Has to follow every insertion, since walk skips lengths whose bit is not set. Names are
        // at most kLongestName long, so the index fits the bitset.
        m_lengths.set(name.text.size());
    }

    // Costs one hash look-up for each distinct range length, however many networks share it.
    bool keepsIpAddress(const IpAddress &address) const
    {
        return std::any_of(m_ranges.begin(), m_ranges.end(),
            [&](const RangeSet &set) { return set.networks.contains(masked(address, set.bits)); });
    }

    std::vector<Name> m_names;
    // Holds indices rather than pointers, so they stay valid when m_names grows and moves its
    // elements.
    std::vector<std::uint32_t> m_slots; // open addressing: an index into m_names plus one, 0 for free
    int m_shift = 64;
    std::bitset<kLongestName + 1> m_lengths; // the lengths of the names held, to skip look-ups
    std::vector<RangeSet> m_ranges; // one set of networks per range length
    std::size_t m_count = 0;
};

// ---- KeptSites ----------------------------------------------------------------

QString LineProblem::describe() const
{
    // Text and reason go in with a single call, so a "%3" inside the quoted line is not taken for
    // a placeholder.
    return QStringLiteral("line %1: \"%2\" %3").arg(line).arg(text, reason);
}

KeptSites::KeptSites() = default;
KeptSites::~KeptSites() = default;
// A copy shares the index instead of duplicating it, and a moved-from list has none and so counts
// as empty.
KeptSites::KeptSites(const KeptSites &) = default;
KeptSites &KeptSites::operator=(const KeptSites &) = default;
KeptSites::KeptSites(KeptSites &&) noexcept = default;
KeptSites &KeptSites::operator=(KeptSites &&) noexcept = default;

// Bad lines do not stop the reading: the good ones still take effect, and the others are reported
// if `problems` is given and otherwise skipped silently.
KeptSites KeptSites::fromText(QStringView text, std::vector<LineProblem> *problems)
{
    auto index = std::make_shared<Index>();
    int number = 0;
    for (QStringView line : text.split(u'\n')) {
        // Counted before blank lines and comments are skipped, so a reported number matches the
        // line in the text.
        ++number;
        // Without a '#', indexOf gives -1 and left then returns the whole line. Trimming also
        // removes the '\r' of a Windows line end.
        line = line.left(line.indexOf(u'#')).trimmed();
        if (line.isEmpty())
            continue;
        const QString written = line.toString();
        ParsedLine parsed = parseLine(written);
        if (parsed.site)
            index->add(std::move(*parsed.site));
        else if (problems != nullptr)
            problems->push_back({ number, written, parsed.reason });
    }
    KeptSites sites;
    // An index without entries is thrown away, so a null m_index is the one sign of an empty list,
    // which isEmpty and the look-ups test.
    if (index->count() > 0)
        sites.m_index = std::move(index);
    return sites;
}

bool KeptSites::isEmpty() const
{
    return m_index == nullptr;
}

std::size_t KeptSites::size() const
{
    return m_index != nullptr ? m_index->count() : 0;
}

bool KeptSites::keepsHost(std::string_view host) const
{
    return m_index != nullptr && m_index->keepsHost(host);
}

bool KeptSites::keepsAddress(std::string_view address) const
{
    if (m_index == nullptr)
        return false;
    // A cookie whose name or path could hide another host is kept only when
    // every host it can be read with is kept: a tracker named after a kept
    // site never passes for it.
    if (const std::vector<std::string_view> hosts = cookieHostReadings(address); hosts.size() > 1)
        return std::all_of(hosts.begin(), hosts.end(), [&](std::string_view host) { return m_index->keepsHost(host); });
    // Reached with at most one cookie reading, or with a URL. An address that names no host gives
    // an empty one, which is not kept.
    return m_index->keepsHost(hostOfAddress(address));
}

bool KeptSites::keepsAddress(QAnyStringView address) const
{
    if (m_index == nullptr)
        return false;
    // Nearly every address is ASCII: narrowed into a reused buffer, with no
    // conversion. Anything else goes through UTF-8.
    thread_local std::string buffer;
    // Clearing keeps the capacity, so later calls on this thread seldom allocate. The view passed
    // on below is used only during that call.
    buffer.clear();
    address.visit([](auto view) {
        using View = decltype(view);
        if constexpr (std::is_same_v<View, QUtf8StringView>) {
            buffer.assign(reinterpret_cast<const char *>(view.data()), static_cast<std::size_t>(view.size()));
        } else {
            // Latin-1 characters arrive as plain char, which may be signed; the cast keeps 0xE9
            // from turning negative and passing for ASCII.
            const auto code = [](auto c) -> unsigned {
                if constexpr (std::is_same_v<decltype(c), QChar>)
                    return c.unicode();
                else
                    return static_cast<unsigned char>(c);
            };
            if (std::all_of(view.begin(), view.end(), [&](auto c) { return code(c) < 0x80; })) {
                buffer.reserve(static_cast<std::size_t>(view.size()));
                for (const auto c : view)
                    buffer.push_back(static_cast<char>(code(c)));
            } else {
                const QByteArray utf8 = view.toString().toUtf8();
                buffer.assign(utf8.constData(), static_cast<std::size_t>(utf8.size()));
            }
        }
    });
    return keepsAddress(std::string_view(buffer));
}

// Empty when a list is available. Asking loads the list if nothing has done so yet.
QString publicSuffixListProblem()
{
    if (PublicSuffixes::instance().context() != nullptr)
        return {};
    return QStringLiteral("the Public Suffix List could not be loaded (is the publicsuffix package installed?)");
}

} // namespace quillet::keptsites
