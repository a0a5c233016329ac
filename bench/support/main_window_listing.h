#pragma once
// What the window benchmarks share: the offscreen platform, a configuration
// with no kept sites, and the main window listing every kind of entry.

#include "every_kind.h"

#include "frmMain.h"

#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace quillet::bench {

// The offscreen platform unless another is asked for; before the QApplication.
inline void useOffscreenUnlessSet()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A configuration folder of its own under `root`, with no kept sites: every
// selected row is deleted.
inline void useEmptyConfig(const std::string &root)
{
    const std::string config = root + "/config";
    std::filesystem::create_directories(config);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
}

// Shows `main` with every kind of entry listed; false, after a message,
// when the window has no control.
inline bool listInMainWindow(viewer::frmMain &main)
{
    if (!main.hasControl()) {
        std::fprintf(stderr, "the control could not be created\n");
        return false;
    }
    listEveryKind(*main.Nimbrel1());
    main.show();
    main.GetCache();
    return true;
}

} // namespace quillet::bench
