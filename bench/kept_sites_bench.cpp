// Matching a kept-sites list of 1,000 lines against 1,000,000 entry addresses
// (cached content, cookies, visited addresses; a few IP addresses), against
// the least any matcher must do in the same run: take each address's host
// (the same parsing the matcher uses) and look it up once in a hash set of
// the list's names. The matcher looks up the host and each of its parent
// names, folds letter case, and checks IP addresses against ranges.
// Target: within 1.5x.

#include "bench_clock.h"

#include <keptsites/address_host.h>
#include <keptsites/kept_sites.h>

#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

using namespace quillet;

namespace {

constexpr int kLines = 1000;
constexpr int kRounds = 7;

// Registrable domains, hosts under a second-level public suffix, single
// hosts, and IPv4 and IPv6 ranges, in the proportions a long list might have.
QString listText()
{
    QString text = QStringLiteral("# generated\n");
    for (int i = 0; i < kLines; ++i) {
        switch (i % 10) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4:
            text += QStringLiteral("site%1.example\n").arg(i);
            break;
        case 5:
            text += QStringLiteral("shop%1.co.uk\n").arg(i);
            break;
        case 6:
        case 7:
            text += QStringLiteral("mail.corp%1.example.org\n").arg(i);
            break;
        case 8:
            text += QStringLiteral("10.%1.0.0/16\n").arg(i % 256);
            break;
        default:
            text += QStringLiteral("fd%1::/16\n").arg(i % 100, 2, 10, QLatin1Char('0'));
            break;
        }
    }
    return text;
}

std::vector<std::string> addresses(std::size_t count)
{
    std::vector<std::string> all;
    all.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string n = std::to_string((i * 7919) % 20000);
        switch (i % 20) {
        case 0:
            all.push_back("http://10." + std::to_string(i % 300) + ".1.2:8080/status");
            break;
        case 1:
            all.push_back("Cookie:sid@.site" + n + ".example/");
            break;
        case 2:
        case 3:
            all.push_back("Cookie:_ga@www.shop" + n + ".co.uk/");
            break;
        case 4:
        case 5:
        case 6:
            all.push_back("Visited: https://mail.corp" + n + ".example.org/inbox?folder=" + n);
            break;
        case 7:
            all.push_back("https://static.cdn" + n + ".example.net/assets/v2/app." + n + ".js");
            break;
        default:
            all.push_back("https://www.site" + n + ".example/path/to/some/page" + n + ".html");
            break;
        }
    }
    return all;
}

} // namespace

int main(int argc, char **argv)
{
    const std::size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    const QString text = listText();
    const keptsites::KeptSites sites = keptsites::KeptSites::fromText(text);
    const std::vector<std::string> all = addresses(count);

    // The baseline's set holds the list's lines as they are written.
    std::vector<std::string> names;
    for (const QString &line : text.split(u'\n'))
        names.push_back(line.toStdString());
    const std::unordered_set<std::string_view> set(names.begin(), names.end());

    std::size_t baselineFound = 0;
    std::size_t kept = 0;
    const auto [baseline, matched] = bench::fastestInTurns(
        kRounds,
        [&] {
            baselineFound = 0;
            for (const std::string &address : all)
                baselineFound += set.count(keptsites::hostOfAddress(address));
        },
        [&] {
            kept = 0;
            for (const std::string &address : all)
                kept += sites.keepsAddress(std::string_view(address)) ? 1U : 0U;
        });
    std::printf("%zu sites, %zu addresses: one host look-up %.1f ms (%zu found), kept-sites match %.1f ms (%zu kept)\n",
        sites.size(), all.size(), baseline * 1e3, baselineFound, matched * 1e3, kept);
    bench::printRatio("kept_sites_match", matched / baseline, 1.5);
    return 0;
}
