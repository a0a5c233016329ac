#!/usr/bin/python3
"""Browses one address with WebKitGTK, the way a WebKitGTK application does.

A web view on its own website data manager, with the disk cache and the
cookies kept in a base cache and a base data folder as WebKit lays them out
for an application (<cache>/WebKitCache, <data>/cookies.sqlite). Runs until
SIGTERM or SIGINT, then quits its main loop in order so that WebKit writes
what it still holds.

Run with the system Python under xvfb-run:
  webkit_browse.py --data DIR --cache DIR [--pid-file FILE] URL
"""
import argparse
import os
import signal
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import GLib, Gtk, WebKit2  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--data", required=True, help="base data folder (cookies)")
    parser.add_argument("--cache", required=True, help="base cache folder (WebKitCache)")
    parser.add_argument("--pid-file", help="written once the page is loading; stop this process by that id")
    parser.add_argument("url")
    args = parser.parse_args()

    manager = WebKit2.WebsiteDataManager(base_data_directory=args.data, base_cache_directory=args.cache)
    context = WebKit2.WebContext.new_with_website_data_manager(manager)
    context.set_cache_model(WebKit2.CacheModel.WEB_BROWSER)
    cookies = manager.get_cookie_manager()
    cookies.set_persistent_storage(args.data + "/cookies.sqlite", WebKit2.CookiePersistentStorage.SQLITE)
    cookies.set_accept_policy(WebKit2.CookieAcceptPolicy.ALWAYS)

    view = WebKit2.WebView.new_with_context(context)
    window = Gtk.Window()
    window.set_default_size(800, 600)
    window.add(view)
    window.show_all()

    loop = GLib.MainLoop()
    for signum in (signal.SIGTERM, signal.SIGINT):
        GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signum, lambda *_: loop.quit() or False)
    view.load_uri(args.url)
    if args.pid_file:
        with open(args.pid_file + ".tmp", "w") as f:
            f.write(str(os.getpid()))
        os.rename(args.pid_file + ".tmp", args.pid_file)
    loop.run()
    # Let the network process finish writing before the view goes.
    window.destroy()
    end = GLib.get_monotonic_time() + 1500000
    main_context = GLib.MainContext.default()
    while GLib.get_monotonic_time() < end:
        main_context.iteration(False)
    return 0


if __name__ == "__main__":
    sys.exit(main())
