#pragma once
// Where the About window looks for the system-information program, and the
// default the registry answers with (in memory, nothing is written) on a
// machine where the user's registry does not name one.
//
// The first look-up names the program's command line. On Linux that is an
// installed system-information or system-monitor program, found on PATH. The
// second names a folder that holds "MSINFO32.EXE"; nothing on Linux puts one
// there, so it is left to the user.

#include <registry/registry.h>

namespace quillet::viewer {

inline constexpr const char *kSysInfoKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
inline constexpr const char *kSysInfoValue = "PATH";
inline constexpr const char *kSysInfoLocationKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
inline constexpr const char *kSysInfoLocationValue = "MSINFO";
inline constexpr const char *kSysInfoProgramFile = "\\MSINFO32.EXE";

// Offers the first program of the known list found on PATH as the command
// line, where the registry's files hold none. Nothing is written to disk.
void seedSystemInfoTool(plat::Registry &registry);

} // namespace quillet::viewer
