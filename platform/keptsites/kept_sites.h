#pragma once
// The sites whose entries a deletion leaves in place, and the question asked
// of every entry: does its address's host belong to one of them?
//
// A line of the list names a site as
//   a registrable domain   example.co.uk   the domain and all of its subdomains
//   a host name            mail.example.org   that host alone
//   an IP address          192.168.1.5, ::1
//   an address range       192.168.1.0/24, fd00::/8
// Which names are registrable domains follows the Public Suffix List (the
// system's copy, through libpsl): a public suffix such as co.uk or github.io
// names no site. Names are compared in their ASCII (punycode) form, so a
// Unicode name and its punycode form are the same site. Ports do not matter.
// A line may also be written as a URL or with a port; "#" starts a comment.
//
// Matching is built for lists of thousands of lines against millions of
// addresses: the names sit in one hash table, and a host's name and each of
// its parent names are looked up in a single pass over it from the right.
// Ranges are looked at only for hosts that are IP addresses.

#include <QAnyStringView>
#include <QString>
#include <QStringView>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::keptsites {

// A line that names no site: left out, the rest of the list applies.
struct LineProblem {
    int line = 0; // counted from 1
    QString text; // the line without its comment and surrounding spaces
    QString reason;

    // "line 3: "co.uk" is a public suffix, not a site"
    QString describe() const;
};

class KeptSites {
public:
    // An empty list: keeps nothing.
    KeptSites();
    ~KeptSites();
    KeptSites(const KeptSites &);
    KeptSites &operator=(const KeptSites &);
    KeptSites(KeptSites &&) noexcept;
    KeptSites &operator=(KeptSites &&) noexcept;

    // Reads the text of a list. Lines that name no site are left out and,
    // when `problems` is given, described there in line order.
    static KeptSites fromText(QStringView text, std::vector<LineProblem> *problems = nullptr);

    bool isEmpty() const;
    // How many sites the list names (lines that name one).
    std::size_t size() const;

    // Whether the host of an entry's address (see address_host.h) belongs to a kept site.
    bool keepsAddress(std::string_view address) const; // UTF-8
    bool keepsAddress(QAnyStringView address) const;
    // The same for a host as an address writes it: any case, Unicode or
    // punycode, a cookie domain's leading dot, IPv6 without brackets.
    bool keepsHost(std::string_view host) const; // UTF-8

private:
    class Index;
    std::shared_ptr<const Index> m_index; // shared between copies, never changed once built
};

// The Public Suffix List could not be loaded; host and domain lines are then
// refused (IP addresses and ranges still work). Empty when it is loaded.
QString publicSuffixListProblem();

} // namespace quillet::keptsites
