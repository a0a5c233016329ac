#pragma once
// Finds the WebKitGTK applications of a user by the folders WebKit gives them.
//
// An application without folders of its own gets `<cache>/<program>/` and
// `<data>/<program>/` from WebKit (the disk cache in `WebKitCache/`), where
// <cache> and <data> are the XDG cache and data folders; Epiphany and its web
// applications (`org.gnome.Epiphany.WebApp_<id>`) and Liferea use these too,
// luakit keeps `cookies.db` and `history.db` in its data folder. surf keeps
// everything under `~/.surf`. A program is found by its files, so any
// WebKitGTK application that keeps the defaults is found without being known
// by name.
//
// The same places are looked into in every installation (appBases(): native,
// each snap, each flatpak with its `~/.var/app/<ID>/cache` and `.../data`),
// and every store is admitted once by its real path: a flatpak whose folders
// lead back to the home's own gives nothing twice. Store paths are real paths.

#include <urlcache/discovery/discovery_context.h>
#include <urlcache/source/source_origin.h>

#include <string>
#include <vector>

namespace quillet::urlcache::webkit {

struct WebKitApplication {
    std::string name; // for messages: the program's folder name, after the flatpak ID or "snap <name>"
    std::vector<std::string> caches; // WebKitCache folders
    std::string cookieDatabase; // libsoup SQLite cookies; empty when none
    std::string cookieText; // libsoup Netscape cookies.txt; empty when none
    std::string epiphanyHistory; // ephy-history.db; empty when none
    std::string luakitHistory; // luakit's history.db; empty when none
    // The application's own folders: a file open under one of them shows that it runs.
    std::vector<std::string> folders;
    SourceOrigin origin; // the store kind left empty
};

// Every WebKitGTK application of every installation, with the stores the
// context's admission lets in.
std::vector<WebKitApplication> findWebKitApplications(DiscoveryContext &context);

} // namespace quillet::urlcache::webkit
