#pragma once
// Opens a folder with the program the desktop sets up for folders: the
// default application of the type inode/directory, as xdg-mime tells it,
// started from its own desktop file. Never through a general opener such as
// xdg-open, which hands a folder without such a program to a web browser, and
// a browser started on the user's own profile is the last thing to start
// here: the profile is then in use, and nothing in it may be deleted.

#include <QString>
#include <QStringList>

namespace quillet::viewer {

// A program that opens folders, from its desktop file.
struct FolderOpener {
    QString desktopFile; // its path
    QString name; // as the desktop file names it
    QString exec; // its Exec line, field codes and quoting as written
};

// The default program for folders, or one with an empty `desktopFile` when
// none is set up (or its desktop file is not installed).
FolderOpener findFolderOpener();

// The program and arguments that open `folder` with `opener`: its Exec line
// split as the desktop entry format quotes it, the folder put in for %f, %F,
// %u or %U (or added at the end when the line has none of them). Empty when
// the Exec line is malformed.
QStringList folderOpenerCommand(const FolderOpener &opener, const QString &folder);

// Starts the default program for folders on `folder`. Returns an empty text
// when it was started, else what to tell the user.
QString openFolder(const QString &folder);

} // namespace quillet::viewer
