/*
 * Stores what a component library says about its class in an INI file named after the component
 * identifier, and finds it again. registerServer and unregisterServer touch only the per-user
 * folder, while findRegistration walks searchFolders in order and returns the first usable match.
 * Both directions share the key names of the "Class" and "TypeLib" groups, so a key changed in
 * registerServer must change in readRegistration too.
 */
#include <quillet/com/registration.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <unistd.h>

namespace quillet::com {

namespace {

constexpr const char *kSuffix = ".component";

QString fileNameFor(const std::string &progId)
{
    // The identifier goes into the name unaltered, so callers check it with validProgId first.
    return QString::fromStdString(progId) + QLatin1String(kSuffix);
}

// A component identifier becomes a file name: it must be a plain name.
bool validProgId(std::string_view progId)
{
    // With the 10 characters of the suffix, the longest file name is 210 bytes, below the usual
    // limit of 255.
    if (progId.empty() || progId.size() > 200)
        return false;
    for (const char c : progId) {
        // No slash is allowed, so the name cannot lead out of the folder. The ranges are plain
        // ASCII and do not depend on the locale.
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.'
            || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    // A leading dot would hide the file, and the directory listing in findRegistration leaves
    // hidden files out.
    return progId.front() != '.';
}

// The folder of the running program, from the kernel rather than argv.
QString programFolder()
{
    char path[4096];
    // readlink adds no NUL, so the returned count is what delimits the path.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    return QFileInfo(QString::fromLocal8Bit(path, static_cast<qsizetype>(n))).absolutePath();
}

// The system-wide data folders, as the XDG base directory rules give them:
// $XDG_DATA_DIRS, absolute entries only, else /usr/local/share and /usr/share.
QStringList systemDataFolders()
{
    QStringList folders;
    const QStringList listed = qEnvironmentVariable("XDG_DATA_DIRS").split(u':', Qt::SkipEmptyParts);
    for (const QString &folder : listed) {
        if (QDir::isAbsolutePath(folder))
            folders << folder;
    }
    // Also reached when the variable is set but lists no absolute folder.
    if (folders.isEmpty())
        folders << QStringLiteral("/usr/local/share") << QStringLiteral("/usr/share");
    return folders;
}

QStringList searchFolders()
{
    // The order is the precedence: the user's own registration hides one of the same class
    // elsewhere.
    QStringList folders { QString::fromStdString(registrationFolder()) };
    const QString program = programFolder();
    if (!program.isEmpty()) {
        folders << program << QDir(program).filePath(QStringLiteral("../share/quillet/components"));
    }
    // Last, so a build or an installation beside the program wins over a system-wide one.
    for (const QString &data : systemDataFolders())
        folders << QDir(data).filePath(QStringLiteral("quillet/components"));
    return folders;
}

} // namespace

std::string registrationFolder()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as it would make the folder depend on the working
    // directory.
    if (data.isEmpty() || !QDir::isAbsolutePath(data))
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir(data).filePath(QStringLiteral("quillet/components")).toStdString();
}

HResult registerServer(const RegistrationData &data, const std::string &libraryPath)
{
    if (!validProgId(data.progId) || libraryPath.empty())
        return SELFREG_E_CLASS;
    const QString folder = QString::fromStdString(registrationFolder());
    if (!QDir().mkpath(folder))
        return SELFREG_E_CLASS;
    const QString file = QDir(folder).filePath(fileNameFor(data.progId));
    // QSettings merges into a file that exists, so the old one goes first; otherwise keys no
    // longer written would survive.
    QFile::remove(file);
    QSettings out(file, QSettings::IniFormat);
    out.beginGroup(QStringLiteral("Class"));
    out.setValue("ProgId", QString::fromStdString(data.progId));
    out.setValue("Clsid", QString::fromStdString(data.clsid.toString()));
    out.setValue("Name", QString::fromStdString(data.className));
    out.setValue("Control", data.isControl);
    out.setValue("ThreadingModel", QString::fromStdString(data.threadingModel));
    // Written in hexadecimal with its prefix: 131 is stored as 0x83, and readRegistration takes
    // the base from that prefix.
    out.setValue("MiscStatus", QStringLiteral("0x%1").arg(data.miscStatus, 0, 16));
    out.setValue("ToolboxBitmap", data.toolboxBitmap);
    // Made absolute now, because a relative path would later be resolved against the registration
    // folder, not the current directory.
    out.setValue("Library", QFileInfo(QString::fromStdString(libraryPath)).absoluteFilePath());
    out.endGroup();
    out.beginGroup(QStringLiteral("TypeLib"));
    out.setValue("Id", QString::fromStdString(data.typeLibId.toString()));
    out.setValue("Name", QString::fromStdString(data.typeLibName));
    out.setValue("Version", QString::fromStdString(data.typeLibVersion));
    out.setValue("Locale", data.typeLibLocale);
    out.setValue("DefaultInterface", QString::fromStdString(data.defaultInterface.id.toString()));
    out.setValue("DefaultInterfaceName", QString::fromStdString(data.defaultInterface.name));
    out.setValue("EventInterface", QString::fromStdString(data.eventInterface.id.toString()));
    out.setValue("EventInterfaceName", QString::fromStdString(data.eventInterface.name));
    out.endGroup();
    // Writes the file at once, so that the status below reflects a failed write.
    out.sync();
    return out.status() == QSettings::NoError ? S_OK : SELFREG_E_CLASS;
}

HResult unregisterServer(const RegistrationData &data)
{
    if (!validProgId(data.progId))
        return SELFREG_E_CLASS;
    const QString file = QDir(QString::fromStdString(registrationFolder())).filePath(fileNameFor(data.progId));
    // Nothing to remove counts as success, so unregistering twice is harmless.
    if (!QFileInfo::exists(file))
        return S_OK;
    return QFile::remove(file) ? S_OK : SELFREG_E_CLASS;
}

std::optional<Registration> readRegistration(const std::string &file)
{
    const QString path = QString::fromStdString(file);
    // QSettings opens a missing file as empty settings without an error, so existence is tested
    // separately.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QSettings in(path, QSettings::IniFormat);
    if (in.status() != QSettings::NoError)
        return std::nullopt;
    Registration r;
    r.file = QFileInfo(path).absoluteFilePath().toStdString();
    RegistrationData &d = r.data;
    in.beginGroup(QStringLiteral("Class"));
    d.progId = in.value("ProgId").toString().toStdString();
    const auto clsid = Guid::parse(in.value("Clsid").toString().toStdString());
    d.className = in.value("Name").toString().toStdString();
    d.isControl = in.value("Control").toBool();
    d.threadingModel = in.value("ThreadingModel").toString().toStdString();
    // Base 0 lets the prefix choose the base, so 0x83 reads as 131; unreadable text gives 0.
    d.miscStatus = in.value("MiscStatus").toString().toUInt(nullptr, 0);
    d.toolboxBitmap = in.value("ToolboxBitmap").toInt();
    QString library = in.value("Library").toString();
    in.endGroup();
    in.beginGroup(QStringLiteral("TypeLib"));
    // An unreadable type library or interface identifier becomes the all-zero Guid and does not
    // reject the registration.
    d.typeLibId = Guid::parse(in.value("Id").toString().toStdString()).value_or(Guid {});
    d.typeLibName = in.value("Name").toString().toStdString();
    d.typeLibVersion = in.value("Version").toString().toStdString();
    d.typeLibLocale = in.value("Locale").toUInt();
    d.defaultInterface = { Guid::parse(in.value("DefaultInterface").toString().toStdString()).value_or(Guid {}),
        in.value("DefaultInterfaceName").toString().toStdString() };
    d.eventInterface = { Guid::parse(in.value("EventInterface").toString().toStdString()).value_or(Guid {}),
        in.value("EventInterfaceName").toString().toStdString() };
    in.endGroup();
    // Class identifier, library and component identifier are the required entries; without any one
    // of them the file counts as no registration.
    if (!clsid || library.isEmpty() || d.progId.empty())
        return std::nullopt;
    d.clsid = *clsid;
    // A relative library path is relative to the registration file's folder.
    if (QDir::isRelativePath(library))
        library = QFileInfo(path).absoluteDir().filePath(library);
    // Folds out the dot segments: "../lib/a.so" in a file under /opt/app/bin gives
    // /opt/app/lib/a.so. The path is also the key under which loaded libraries are shared, so one
    // spelling per library avoids double entries.
    r.libraryPath = QDir::cleanPath(library).toStdString();
    return r;
}

std::optional<Registration> findRegistration(std::string_view progIdOrClsid)
{
    // Text that parses as an identifier, with or without braces, is looked up as a class
    // identifier and not as a name.
    const std::optional<Guid> clsid = Guid::parse(progIdOrClsid);
    if (!clsid && !validProgId(progIdOrClsid))
        return std::nullopt;
    for (const QString &folder : searchFolders()) {
        const QDir dir(folder);
        if (!clsid) {
            // The file name alone decides the match; the ProgId inside is not compared. An
            // unreadable file lets the search go on to the next folder.
            auto found = readRegistration(dir.filePath(fileNameFor(std::string(progIdOrClsid))).toStdString());
            if (found)
                return found;
            continue;
        }
        // The class identifier is not part of the file name, so each registration in the folder is
        // read until one matches.
        const QStringList files = dir.entryList({ QStringLiteral("*") + QLatin1String(kSuffix) }, QDir::Files);
        for (const QString &name : files) {
            auto found = readRegistration(dir.filePath(name).toStdString());
            if (found && found->data.clsid == *clsid)
                return found;
        }
    }
    return std::nullopt;
}

} // namespace quillet::com
