#pragma once
// Texts made safe for a line of output: no text of an entry (a cookie name,
// an address or a path may hold any character) can end a line, start a field
// or reach a terminal as a control sequence. The command line's text output,
// its CSV and the Find window's export all escape this one way.

#include <QString>
#include <QStringView>

namespace quillet::rows {

// Control characters (C0, DEL, C1) become "\t", "\n", "\r" or "\xHH", and a
// backslash becomes "\\", so every escape reads back one way. Returns `text`
// itself, as a view, when nothing needed escaping.
QStringView escapeControlCharacters(QStringView text, QString &buffer);

} // namespace quillet::rows
