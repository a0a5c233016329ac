#pragma once
// The program's title and version numbers (major, minor, revision), as the
// build defines them.

namespace quillet::viewer {

inline constexpr const char *kAppTitle = "Quillet";
inline constexpr int kVersionMajor = QUILLET_VERSION_MAJOR;
inline constexpr int kVersionMinor = QUILLET_VERSION_MINOR;
inline constexpr int kVersionRevision = QUILLET_VERSION_REVISION;

// The project's web page, shown and opened by the About window.
inline constexpr const char *kProjectAddress = "https://quillet.example.org/";

} // namespace quillet::viewer
