#include "folder_opener.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace quillet::viewer {

namespace {

constexpr int kQueryTimeoutMs = 5000;
constexpr qint64 kLargestDesktopFile = qint64 { 1024 } * 1024;

// The desktop file ID of the default program for folders, as xdg-mime
// answers it from the user's and the system's associations; empty when it
// names none (or xdg-mime is not there).
QString defaultFolderProgramId()
{
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return {};
    QProcess query;
    query.start(xdgMime, { QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("inode/directory") });
    if (!query.waitForFinished(kQueryTimeoutMs)) {
        query.kill();
        query.waitForFinished();
        return {};
    }
    if (query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0)
        return {};
    QString id = QString::fromUtf8(query.readAllStandardOutput()).section(u'\n', 0, 0).trimmed();
    if (!id.endsWith(QLatin1String(".desktop")) || id.contains(u'/'))
        return {};
    return id;
}

// Where the desktop file of `id` is installed: an ID names a file of the
// applications folders, its dashes standing for subfolders ("kde4-dolphin.desktop").
QString desktopFileOf(const QString &id)
{
    QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, id);
    for (qsizetype dash = id.indexOf(u'-'); path.isEmpty() && dash > 0; dash = id.indexOf(u'-', dash + 1)) {
        QString nested = id;
        nested[dash] = u'/';
        path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, nested);
    }
    return path;
}

// A string value of a desktop file with its escapes undone: \s, \n, \t, \r, \\.
QString unescaped(QStringView value)
{
    QString text;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const QChar next = value[++i];
        if (next == u's')
            text += u' ';
        else if (next == u'n')
            text += u'\n';
        else if (next == u't')
            text += u'\t';
        else if (next == u'r')
            text += u'\r';
        else if (next == u'\\')
            text += u'\\';
        else {
            text += u'\\'; // kept for the Exec quoting to read
            text += next;
        }
    }
    return text;
}

// The arguments of an Exec line: separated by spaces, a quoted one in double
// quotes inside which \", \`, \$ and \\ stand for the character. Nothing for
// a quote left open.
QStringList execArguments(const QString &exec)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < exec.size() && QStringView(u"\"`$\\").contains(exec[i + 1]))
                current += exec[++i];
            else if (c == u'"')
                quoted = false;
            else
                current += c;
        } else if (c == u' ' || c == u'\t') {
            if (inArgument)
                arguments << std::exchange(current, QString());
            inArgument = false;
        } else {
            inArgument = true;
            if (c == u'"')
                quoted = true;
            else
                current += c;
        }
    }
    if (quoted)
        return {};
    if (inArgument)
        arguments << current;
    return arguments;
}

} // namespace

FolderOpener findFolderOpener()
{
    FolderOpener opener;
    const QString id = defaultFolderProgramId();
    if (id.isEmpty())
        return opener;
    const QString path = desktopFileOf(id);
    QFile file(path);
    if (path.isEmpty() || file.size() > kLargestDesktopFile || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return opener;
    bool inEntry = false;
    bool hidden = false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    for (const QString &line : lines) {
        const QStringView text = QStringView(line).trimmed();
        if (text.startsWith(u'[')) {
            inEntry = text == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype equals = text.indexOf(u'=');
        if (!inEntry || equals < 0)
            continue;
        const QStringView key = text.first(equals).trimmed();
        const QStringView value = text.sliced(equals + 1).trimmed();
        if (key == QLatin1String("Exec"))
            opener.exec = unescaped(value);
        else if (key == QLatin1String("Name"))
            opener.name = unescaped(value);
        else if (key == QLatin1String("Hidden"))
            hidden = value == QLatin1String("true");
    }
    // A hidden entry is one the user or the system took away.
    if (!hidden && !opener.exec.isEmpty())
        opener.desktopFile = path;
    return opener;
}

QStringList folderOpenerCommand(const FolderOpener &opener, const QString &folder)
{
    QStringList command;
    bool folderGiven = false;
    for (const QString &argument : execArguments(opener.exec)) {
        if (argument == QLatin1String("%i"))
            continue; // the icon, which a window of the program does not need
        QString expanded;
        bool onlyCodes = true;
        for (qsizetype i = 0; i < argument.size(); ++i) {
            if (argument[i] != u'%' || i + 1 == argument.size()) {
                expanded += argument[i];
                onlyCodes = false;
                continue;
            }
            const QChar code = argument[++i];
            if (code == u'%') {
                expanded += u'%';
                onlyCodes = false;
            } else if (QStringView(u"fFuU").contains(code)) {
                expanded += folder;
                folderGiven = true;
                onlyCodes = false;
            } else if (code == u'c') {
                expanded += opener.name;
            } else if (code == u'k') {
                expanded += opener.desktopFile;
            }
            // Other codes are deprecated or name nothing here: left out.
        }
        if (!expanded.isEmpty() || !onlyCodes)
            command << expanded;
    }
    if (command.isEmpty())
        return {};
    if (!folderGiven)
        command << folder;
    return command;
}

QString openFolder(const QString &folder)
{
    const FolderOpener opener = findFolderOpener();
    if (opener.desktopFile.isEmpty())
        return QStringLiteral("No program to open folders is set up (none handles inode/directory), so %1 was not "
                              "opened.")
            .arg(folder);
    const QStringList command = folderOpenerCommand(opener, folder);
    if (command.isEmpty() || !QProcess::startDetached(command.front(), command.mid(1), folder))
        return QStringLiteral("%1 (%2) could not be started to open %3.")
            .arg(opener.name.isEmpty() ? opener.desktopFile : opener.name, opener.desktopFile, folder);
    return {};
}

} // namespace quillet::viewer
