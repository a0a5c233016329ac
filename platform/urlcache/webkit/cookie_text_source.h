#pragma once
// Cookies kept by libsoup as text (surf's `cookies.txt`), in the Netscape
// format: one cookie a line, seven fields separated by tabs — host,
// domain flag, path, secure flag, expiry (seconds since 1970), name, value.
// A line starting "#HttpOnly_" is an HttpOnly cookie; other lines starting
// '#' and empty lines are comments. One entry per cookie, addressed
// "Cookie:<name>@<host><path>".

#include "application_guard.h"
#include <urlcache/kit/home_context.h>
#include <urlcache/source/cache_source.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillet::urlcache::webkit {

struct TextCookie {
    std::string_view host;
    std::string_view path;
    std::string_view name;
    std::string_view value;
    std::int64_t expiry = 0; // seconds since 1970
};

// The cookie on one line (without its line end); nothing for a comment or a
// line that is not a cookie.
std::optional<TextCookie> parseCookieLine(std::string_view line);

class CookieTextSource final : public CacheSource {
public:
    CookieTextSource(const HomeContext &home, const std::string &filePath, std::vector<std::string> applicationFolders,
        std::string description);

    std::string description() const override { return m_description; }
    std::unique_ptr<EntryCursor> openCursor() override;
    bool holdsAddressKind(AddressKind kind) const override { return kind == AddressKind::Cookie; }
    // Rewrites the file without the lines of that address, through a new file
    // in the same folder that replaces it in one step; refused while the
    // application runs.
    DeleteOutcome deleteEntries(std::string_view url) override;
    // Every cookie of the file lists the file itself.
    bool holdsLocalFile(std::string_view localFileName) const override
    {
        return localFileName.size() == m_folder.size() + 1 + m_fileName.size() && localFileName.starts_with(m_folder)
            && localFileName[m_folder.size()] == '/' && localFileName.ends_with(m_fileName);
    }

private:
    HomeContext m_home;
    std::string m_folder;
    std::string m_fileName;
    ApplicationGuard m_application;
    std::string m_description;
};

} // namespace quillet::urlcache::webkit
