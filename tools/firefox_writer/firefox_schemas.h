#pragma once
// The table and index definitions of Firefox's profile databases.

namespace quillet::firefoxwriter {

extern const char *const kPlacesSchema;
extern const char *const kCookiesSchema;
extern const char *const kFaviconsSchema;

inline constexpr int kPlacesUserVersion = 86;
inline constexpr int kCookiesUserVersion = 17;

} // namespace quillet::firefoxwriter
