#!/usr/bin/env python3
"""Checks that every #include of the product code runs downward, in one style.

The tree is built in layers, each a folder and a library linking only the
ones below it (LAYERS, bottom first). A file may include headers of its own
layer and of the layers below; folders that share a rank (the three engines)
are siblings and never include each other. The windows (viewer/) reach the
URL cache store only through the control: no file there includes a header of
platform/urlcache/. Includes are resolved to files of the tree the way the
compiler finds them; what resolves to no file here (Qt, the system) is not
ours to check. One style: "name.h" for a header of the file's own folder,
<folder/name.h> from an include root for any other. Prints each include that
breaks a rule and exits 1 if any do.
"""
import os
import re
import subprocess
import sys

# Bottom first, one line a layer; folders on one line are siblings. A file
# belongs to the longest folder that holds it.
LAYERS = [
    ["platform/win_types.h"],
    ["platform/fixed_block", "platform/last_error"],
    ["platform/ansi", "platform/wintime"],
    ["platform/com", "platform/registry"],
    ["platform/urlcache/kit"],
    ["platform/urlcache/content"],
    ["platform/urlcache/sqlite"],
    ["platform/urlcache/source"],
    ["platform/urlcache/discovery"],
    ["platform/urlcache/chromium", "platform/urlcache/firefox", "platform/urlcache/webkit"],
    ["platform/urlcache/store"],
    ["platform/urlcache/api"],
    ["platform/wildcard", "platform/rows"],
    ["platform/keptsites"],
    ["control"],
    ["viewer"],
    ["tools"],
]

# Where the compiler looks for <...> and, after the file's own folder, "...".
INCLUDE_ROOTS = ["platform", "platform/com/include", "control/include", "control", "viewer"]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def layer_of(path):
    best = None
    for rank, folders in enumerate(LAYERS):
        for folder in folders:
            if path == folder or path.startswith(folder + "/") or path.startswith(folder + "."):
                if best is None or len(folder) > len(best[1]):
                    best = (rank, folder)
    return best


def resolve(source, quote, name, files):
    candidates = []
    if quote == '"':
        candidates.append(os.path.normpath(os.path.join(os.path.dirname(source), name)))
    candidates += [os.path.normpath(os.path.join(root, name)) for root in INCLUDE_ROOTS]
    return next((c for c in candidates if c in files), None)


def main():
    os.chdir(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    listed = subprocess.run(["git", "ls-files", "*.cpp", "*.h"], capture_output=True, text=True, check=True)
    files = set(listed.stdout.split())
    # Generated headers (the control's identity) stand where the build writes them.
    files.add("control/include/quillet/nimbrel_identity.h")
    broken = []
    for source in sorted(files):
        own = layer_of(source)
        if own is None or not os.path.exists(source):
            continue  # tests, benchmarks and fuzz targets may reach any layer
        with open(source, encoding="utf-8") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = resolve(source, match.group(1), match.group(2), files)
                if target is None:
                    continue
                if match.group(1) == '"' and os.path.dirname(target) != os.path.dirname(source):
                    broken.append(f"{source}:{number}: includes {target} of another folder in quotes: write <...> from the include root")
                elif match.group(1) == "<" and os.path.dirname(target) == os.path.dirname(source) and "/" not in match.group(2):
                    broken.append(f"{source}:{number}: includes {target} of its own folder in <...>: write it in quotes")
                theirs = layer_of(target)
                if theirs is None:
                    broken.append(f"{source}:{number}: includes {target}, which is no part of the product")
                elif theirs[0] > own[0]:
                    broken.append(f"{source}:{number}: includes {target}, a layer above ({theirs[1]} over {own[1]})")
                elif theirs[0] == own[0] and theirs[1] != own[1]:
                    broken.append(f"{source}:{number}: includes {target} of a sibling layer ({theirs[1]})")
                elif own[1] == "viewer" and target.startswith("platform/urlcache/"):
                    broken.append(f"{source}:{number}: includes {target}: the windows reach the store through the control only")
    for line in broken:
        print(line)
    print(f"check-layers: {len(broken)} include(s) against the layers" if broken else "check-layers: every include runs downward")
    return 1 if broken else 0


if __name__ == "__main__":
    sys.exit(main())
