#pragma once
// Texts made safe for output: no text of an entry (a cookie name, an address
// or a path may hold any character) can start a line or a field of its own.

#include <rows/control_escape.h>

#include <QString>
#include <QStringView>

#include <cstdint>
#include <string>

namespace quillet::cli {

// Text output escapes as the CSV does (rows/control_escape.h).
using rows::escapeControlCharacters;

// A copy of `text` for a terminal, its control characters escaped: what
// a home's files hold (a header, a kept-sites line) never reaches a
// terminal as a control sequence. UTF-8 in and out; bytes that are not
// UTF-8 become U+FFFD.
QString forTerminal(const QString &text);
std::string forTerminal(const std::string &utf8);

// Appends `text` as a JSON string, quotes included, in UTF-8. Control
// characters, DEL, C1 and the two Unicode line separators are written as
// \u escapes; a lone surrogate too.
void appendJsonString(std::string &out, QStringView text);
// The same for UTF-8 text; bytes that are not UTF-8 become U+FFFD.
void appendJsonString(std::string &out, const std::string &utf8);

// A FILETIME (100 ns since 1601-01-01 UTC) as an ISO 8601 UTC time, e.g.
// "2024-05-15T20:23:45Z", with the fraction of a second when it has one;
// `null` for 0, which the store uses for "no time".
void appendJsonIsoTime(std::string &out, std::uint64_t fileTime);

} // namespace quillet::cli
