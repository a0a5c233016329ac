// Profile discovery through profiles.ini in both profile roots.

#include <temp_tree.h>
#include <urlcache/discovery/discovery_context.h>
#include <urlcache/firefox/firefox_profiles.h>

#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>

using namespace quillet::test_support;

namespace {

using quillet::urlcache::DiscoveryContext;
using quillet::urlcache::HomeContext;
using quillet::urlcache::HomePaths;
using quillet::urlcache::firefox::findFirefoxProfiles;

// One row of the table test. A null ini means the file is not written at all, which differs from
// an ini with nothing usable in it. A profile the ini names but `folders` leaves out has no folder
// on disk, and the expected list then omits it.
struct ProfilesCase {
    const char *name;
    const char *xdgIni; // profiles.ini in ~/.config/mozilla/firefox, or nullptr
    const char *legacyIni; // profiles.ini in ~/.mozilla/firefox, or nullptr
    std::vector<std::string> folders; // made under the temporary home
    // "name|profile folder|cache folder", paths relative to the home
    std::vector<std::string> expected;
};

// GoogleTest finds this overload through the argument's type and prints the case name on failure
// instead of the raw bytes of the struct.
void PrintTo(const ProfilesCase &c, std::ostream *os)
{
    *os << c.name;
}

// The instantiated suite is called "Discovery/Profiles", so the plain TEST further down can use
// the name Profiles without mixing two fixture classes in one suite.
class Profiles : public ::testing::TestWithParam<ProfilesCase> { };

// "@" in a case stands for the temporary home, so absolute paths can be written.
std::string withHome(std::string text, const std::string &home)
{
    // With a home of /tmp/h, "Path=@/elsewhere/my profile" becomes "Path=/tmp/h/elsewhere/my
    // profile". Each "@" is replaced, so a case cannot use that character for anything else.
    return std::regex_replace(text, std::regex("@"), home);
}

TEST_P(Profiles, AreFoundWithTheirCacheFolders)
{
    const ProfilesCase &c = GetParam();
    // A fresh home for each case, so no profile of one row can turn up in another.
    TempTree home;
    if (c.xdgIni != nullptr)
        home.write(".config/mozilla/firefox/profiles.ini", withHome(c.xdgIni, home.root()));
    if (c.legacyIni != nullptr)
        home.write(".mozilla/firefox/profiles.ini", withHome(c.legacyIni, home.root()));
    for (const std::string &folder : c.folders)
        home.makeFolder(folder);

    std::vector<std::string> found;
    DiscoveryContext context(HomeContext(HomePaths::forHome(home.root()), ::geteuid()));
    for (const auto &p : findFirefoxProfiles(context)) {
        // Cuts the home and its slash: with a home of /tmp/h, "/tmp/h/.mozilla/firefox/p" gives
        // ".mozilla/firefox/p". A path outside the home keeps its full text behind "!", so it
        // cannot pass for a relative one.
        const auto relative = [&](const std::string &path) {
            return path.starts_with(home.root() + "/") ? path.substr(home.root().size() + 1) : "!" + path;
        };
        found.push_back(p.name + "|" + relative(p.profileDir) + "|" + relative(p.cacheDir));
    }
    // Vectors compare in order, so this also checks sequence: profiles of the .config root come
    // before those of the legacy root.
    EXPECT_EQ(found, c.expected);
}

// Profile1 stands before Profile0, and the expected list keeps that file order rather than sorting
// by number. The General and Install sections give no profile, although the latter has a Default
// naming a profile folder.
const char *kCurrentIni = R"([Profile1]
Name=default
IsRelative=1
Path=a4q81669.default
Default=1

[Profile0]
Name=default-esr
IsRelative=1
Path=3xc0pdmb.default-esr

[General]
StartWithLastProfile=1
Version=2

[Install3B6073811A6ABF12]
Default=3xc0pdmb.default-esr
Locked=1
)";

// A relative profile has its cache under .cache/mozilla/firefox, unless its own folder already
// holds cache2; an absolute one has it inside the profile. Most rows never create the cache
// folder, so it is reported without having to exist. For a profile registered in both roots the
// first entry wins: name "a" stays, and the trailing slash in the second path does not make it a
// different folder.
INSTANTIATE_TEST_SUITE_P(Discovery, Profiles,
    ::testing::Values(
        ProfilesCase { "current_root_two_profiles", kCurrentIni, nullptr,
            { ".config/mozilla/firefox/a4q81669.default", ".config/mozilla/firefox/3xc0pdmb.default-esr" },
            { "default|.config/mozilla/firefox/a4q81669.default|.cache/mozilla/firefox/a4q81669.default/cache2",
                "default-esr|.config/mozilla/firefox/3xc0pdmb.default-esr|"
                ".cache/mozilla/firefox/3xc0pdmb.default-esr/cache2" } },
        ProfilesCase { "legacy_root", nullptr, "[Profile0]\nName=old\nIsRelative=1\nPath=zz.old\n",
            { ".mozilla/firefox/zz.old" }, { "old|.mozilla/firefox/zz.old|.cache/mozilla/firefox/zz.old/cache2" } },
        ProfilesCase { "both_roots_scanned", "[Profile0]\nName=new\nIsRelative=1\nPath=n.new\n",
            "[Profile0]\nName=old\nIsRelative=1\nPath=o.old\n",
            { ".config/mozilla/firefox/n.new", ".mozilla/firefox/o.old" },
            { "new|.config/mozilla/firefox/n.new|.cache/mozilla/firefox/n.new/cache2",
                "old|.mozilla/firefox/o.old|.cache/mozilla/firefox/o.old/cache2" } },
        ProfilesCase { "absolute_path_keeps_its_cache_inside", nullptr,
            "[Profile0]\nName=abs\nIsRelative=0\nPath=@/elsewhere/my profile\n", { "elsewhere/my profile" },
            { "abs|elsewhere/my profile|elsewhere/my profile/cache2" } },
        ProfilesCase { "relative_profile_with_its_cache_inside", nullptr,
            "[Profile0]\nName=in\nIsRelative=1\nPath=i.in\n", { ".mozilla/firefox/i.in/cache2" },
            { "in|.mozilla/firefox/i.in|.mozilla/firefox/i.in/cache2" } },
        ProfilesCase { "one_profile_registered_in_both_roots", "[Profile0]\nName=a\nIsRelative=1\nPath=s.shared\n",
            "[Profile0]\nName=b\nIsRelative=0\nPath=@/.config/mozilla/firefox/s.shared/\n",
            { ".config/mozilla/firefox/s.shared" },
            { "a|.config/mozilla/firefox/s.shared|.cache/mozilla/firefox/s.shared/cache2" } },
        ProfilesCase { "missing_folder_and_missing_path_skipped",
            "[Profile0]\nName=gone\nIsRelative=1\nPath=g.gone\n\n[Profile1]\nName=nopath\n\n"
            "[Profile2]\nName=here\nIsRelative=1\nPath=h.here\n",
            nullptr, { ".config/mozilla/firefox/h.here" },
            { "here|.config/mozilla/firefox/h.here|.cache/mozilla/firefox/h.here/cache2" } },
        // Commas, '=', '%' and backslashes are part of the path; CRLF line ends are tolerated.
        ProfilesCase { "path_kept_verbatim", "[Profile0]\r\nName=odd\r\nIsRelative=1\r\nPath=x,y=1%20\\z\r\n", nullptr,
            { ".config/mozilla/firefox/x,y=1%20\\z" },
            { "odd|.config/mozilla/firefox/x,y=1%20\\z|.cache/mozilla/firefox/x,y=1%20\\z/cache2" } },
        ProfilesCase { "no_profiles_ini", nullptr, nullptr, { ".mozilla/firefox/p.default" }, {} },
        ProfilesCase { "garbage_ini", "\x01\x02[[[\nPath=/\n=\n[Profile0\nName", nullptr, {}, {} }),
    [](const ::testing::TestParamInfo<ProfilesCase> &param) { return std::string(param.param.name); });

TEST(Profiles, XdgFoldersAreHonoured)
{
    TempTree tree;
    tree.write("conf/mozilla/firefox/profiles.ini", "[Profile0]\nName=x\nIsRelative=1\nPath=p.x\n");
    tree.makeFolder("conf/mozilla/firefox/p.x");
    // A profiles.ini in the default place is not read when XDG_CONFIG_HOME points elsewhere.
    tree.write("home/.config/mozilla/firefox/profiles.ini", "[Profile0]\nName=y\nIsRelative=1\nPath=p.y\n");
    // This folder exists too, so p.y can be missing from the result only because its profiles.ini
    // was not read, not because its folder was skipped.
    tree.makeFolder("home/.config/mozilla/firefox/p.y");
    // Config and cache get unrelated folders here, so a path built from the home instead of from
    // them would fail the checks below.
    const HomePaths paths { tree.path("home"), tree.path("conf"), tree.path("cachehome"), tree.path("datahome") };
    DiscoveryContext context(HomeContext(paths, ::geteuid()));
    const auto profiles = findFirefoxProfiles(context);
    // Stops the test on a wrong count, since indexing an empty result below would be undefined
    // behaviour.
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0].profileDir, tree.path("conf/mozilla/firefox/p.x"));
    EXPECT_EQ(profiles[0].cacheDir, tree.path("cachehome/mozilla/firefox/p.x/cache2"));
}

} // namespace
