#pragma once
// Finds the Chromium-engine stores of applications that embed the engine,
// by the files they hold rather than by a list of names, so that a new
// application appears without a change here:
//   - Electron applications: `<config>/<app>/` and its `Partitions/<name>/`
//     sessions, each with a `Cookies` database and/or a `Cache` folder; and any
//     other user-data folder with `Local State` and profile folders;
//   - QtWebEngine applications: `<data>/[<org>/]<app>/QtWebEngine/<storage>/`
//     with the cache at the same place under the cache folder (Konqueror among
//     them), plus qutebrowser and Falkon, which choose their own folders and
//     keep their own history databases.
// None of them keeps a lock file a browser would: each store names the
// folders whose open files tell that its application runs.

#include "chromium_profiles.h"

#include <string>
#include <vector>

namespace quillet::urlcache::chromium {

void addChromiumAppStores(const AppBase &base, DiscoveryContext &context, std::vector<ChromiumProfile> &profiles);

} // namespace quillet::urlcache::chromium
