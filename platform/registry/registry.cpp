/*
 * Answers registry calls in the Windows style from text files, one hive file per root. A call that
 * touches a key turns its handle and subkey into a root, a path and rights through resolve, then
 * loads the hive afresh, so no hive stays in memory between calls. Reading goes through readHive,
 * which fills gaps from the defaults in m_defaults; writing uses loadHive and saveHive, which
 * keeps those defaults out of the file. m_open holds the rights each handle was opened with, and
 * later queries and writes check them.
 */
#include "registry.h"

#include "hive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstring>

namespace plat {

namespace {

using registry::Hive;

const char *rootName(HKEY root)
{
    switch (root) {
    case HKEY_CLASSES_ROOT:
        return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER:
        return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE:
        return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS:
        return "HKEY_USERS";
    default:
        return nullptr;
    }
}

Hive loadHive(const QString &file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = in.readAll();
    return Hive::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

bool saveHive(const QString &file, const Hive &hive)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    // QSaveFile writes to a temporary file and puts it in place on commit, which returns false if
    // an earlier write failed.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const std::string text = hive.toText();
    out.write(text.data(), static_cast<qint64>(text.size()));
    return out.commit();
}

// The specific rights of a key (bits 0-15) and the standard ones (16-19) that a request names.
constexpr REGSAM kCheckedRights = 0x000F003F;

} // namespace

Registry::Registry(QString folder)
    : m_folder(std::move(folder))
{
}

Registry::~Registry() = default;

QString Registry::userFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quillet/registry");
}

QString Registry::hivePath(HKEY root) const
{
    return m_folder + QLatin1Char('/') + QLatin1String(rootName(root)) + QStringLiteral(".reg");
}

// Joins the subkey to the handle's path without asking whether the key exists: a handle on
// "SOFTWARE" with "Vendor\" gives "SOFTWARE\Vendor". The rights are those of the given handle, so
// code that hands out a new one must set them anew.
bool Registry::resolve(HKEY hKey, const char *subKey, OpenKey &out) const
{
    if (rootName(hKey) != nullptr) {
        out = OpenKey { hKey, {}, KEY_ALL_ACCESS };
    } else {
        const auto open = m_open.find(hKey);
        if (open == m_open.end())
            return false;
        out = open->second;
    }
    const std::string_view below = registry::trimmedPath(subKey != nullptr ? subKey : "");
    if (!below.empty())
        out.path = out.path.empty() ? std::string(below) : out.path + '\\' + std::string(below);
    return true;
}

HKEY Registry::newHandle(OpenKey key)
{
    // The counter only goes up, so the number of a closed handle is not given to the next key
    // opened.
    const HKEY handle = m_nextHandle++;
    m_open.emplace(handle, std::move(key));
    return handle;
}

LONG Registry::RegOpenKeyExA(HKEY hKey, const char *lpSubKey, DWORD ulOptions, REGSAM samDesired, HKEY *phkResult)
{
    if (phkResult == nullptr || ulOptions != 0)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    *phkResult = 0;
    OpenKey key {};
    if (!resolve(hKey, lpSubKey, key))
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    if (lpSubKey != nullptr && lpSubKey[0] == '\\')
        return ERROR_BAD_PATHNAME;

    const QString file = hivePath(key.root);
    const Hive hive = readHive(key.root);
    if (!key.path.empty() && !hive.exists(key.path))
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);

    REGSAM granted = hive.access(key.path).value_or(KEY_ALL_ACCESS);
    // A file the user cannot write caps the rights at reading, whatever the hive records. A file
    // that does not exist yet sets no cap.
    if (QFileInfo::exists(file) && !QFileInfo(file).isWritable())
        granted &= KEY_READ;
    // What remains is the rights asked for but not granted: with 0x20019 granted, asking for 0x1
    // leaves 0 and passes, asking for 0x3 leaves 0x2 and is refused. Bits outside the mask are not
    // checked.
    if ((samDesired & kCheckedRights & ~granted) != 0)
        return static_cast<LONG>(ERROR_ACCESS_DENIED);

    // The handle gets what was asked for, not all that was granted, so a key opened for reading
    // refuses RegSetValueExA even where writing is allowed.
    key.rights = samDesired;
    *phkResult = newHandle(std::move(key));
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG Registry::RegQueryValueExA(
    HKEY hKey, const char *lpValueName, DWORD *lpReserved, DWORD *lpType, BYTE *lpData, DWORD *lpcbData)
{
    if (lpReserved != nullptr || (lpData != nullptr && lpcbData == nullptr))
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    OpenKey key {};
    if (!resolve(hKey, nullptr, key))
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    if ((key.rights & KEY_QUERY_VALUE) == 0)
        return static_cast<LONG>(ERROR_ACCESS_DENIED);

    const Hive hive = readHive(key.root);
    const registry::HiveValue *value = hive.value(key.path, lpValueName != nullptr ? lpValueName : "");
    if (value == nullptr)
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);

    const auto size = static_cast<DWORD>(value->data.size());
    if (lpType != nullptr)
        *lpType = value->type;
    if (lpData == nullptr) {
        if (lpcbData != nullptr)
            *lpcbData = size;
        return static_cast<LONG>(ERROR_SUCCESS);
    }
    // Nothing is copied into a buffer that is too small: with 5 bytes of data and room for 4, the
    // caller gets ERROR_MORE_DATA and the count 5.
    if (*lpcbData < size) {
        *lpcbData = size;
        return ERROR_MORE_DATA;
    }
    std::memcpy(lpData, value->data.data(), size);
    *lpcbData = size;
    return static_cast<LONG>(ERROR_SUCCESS);
}

Hive Registry::readHive(HKEY root) const
{
    Hive hive = loadHive(hivePath(root));
    const auto defaults = m_defaults.find(root);
    if (defaults != m_defaults.end()) {
        for (const auto &[path, value] : defaults->second) {
            // A stored value wins over a default of the same name. Since setValue adds the key, a
            // default also makes its key and the parents exist for readers.
            if (hive.value(path, value.name) == nullptr)
                hive.setValue(path, value);
        }
    }
    return hive;
}

void Registry::setDefaultValue(HKEY root, const char *subKey, const char *valueName, DWORD type, std::string data)
{
    auto &values = m_defaults[root];
    const std::string path(registry::trimmedPath(subKey != nullptr ? subKey : ""));
    const std::string name(valueName != nullptr ? valueName : "");
    std::erase_if(values, [&](const auto &entry) {
        return registry::equalNoCase(entry.first, path) && registry::equalNoCase(entry.second.name, name);
    });
    values.emplace_back(path, registry::HiveValue { name, type, std::move(data) });
}

LONG Registry::RegCloseKey(HKEY hKey)
{
    if (rootName(hKey) != nullptr)
        return static_cast<LONG>(ERROR_SUCCESS);
    return m_open.erase(hKey) == 1 ? static_cast<LONG>(ERROR_SUCCESS) : static_cast<LONG>(ERROR_INVALID_HANDLE);
}

LONG Registry::RegCreateKeyExA(HKEY hKey, const char *lpSubKey, HKEY *phkResult)
{
    if (phkResult == nullptr)
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    *phkResult = 0;
    OpenKey key {};
    if (!resolve(hKey, lpSubKey, key))
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    const QString file = hivePath(key.root);
    Hive hive = loadHive(file);
    // The hive comes from loadHive, so a key known only through a default is written to the file
    // here. Parents need no section of their own, since exists finds them through the new key.
    if (!hive.exists(key.path)) {
        hive.key(key.path);
        if (!saveHive(file, hive))
            return static_cast<LONG>(ERROR_ACCESS_DENIED);
    }
    key.rights = KEY_ALL_ACCESS;
    *phkResult = newHandle(std::move(key));
    return static_cast<LONG>(ERROR_SUCCESS);
}

LONG Registry::RegSetValueExA(
    HKEY hKey, const char *lpValueName, DWORD Reserved, DWORD dwType, const BYTE *lpData, DWORD cbData)
{
    if (Reserved != 0 || (lpData == nullptr && cbData != 0))
        return static_cast<LONG>(ERROR_INVALID_PARAMETER);
    OpenKey key {};
    if (!resolve(hKey, nullptr, key))
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    if ((key.rights & KEY_SET_VALUE) == 0)
        return static_cast<LONG>(ERROR_ACCESS_DENIED);
    const QString file = hivePath(key.root);
    Hive hive = loadHive(file);
    registry::HiveValue value;
    value.name = lpValueName != nullptr ? lpValueName : "";
    value.type = dwType;
    // Zero bytes with a null pointer are allowed and store an empty value.
    if (cbData > 0)
        value.data.assign(reinterpret_cast<const char *>(lpData), cbData);
    hive.setValue(key.path, std::move(value));
    return saveHive(file, hive) ? static_cast<LONG>(ERROR_SUCCESS) : static_cast<LONG>(ERROR_ACCESS_DENIED);
}

LONG Registry::setKeyAccess(HKEY root, const char *subKey, REGSAM granted)
{
    OpenKey key {};
    if (!resolve(root, subKey, key))
        return static_cast<LONG>(ERROR_INVALID_HANDLE);
    const QString file = hivePath(key.root);
    Hive hive = loadHive(file);
    // The rights also hold for the keys below, unless a nearer one records its own. Handles
    // already open keep theirs, as recorded rights are compared only in RegOpenKeyExA.
    hive.key(key.path).access = granted;
    return saveHive(file, hive) ? static_cast<LONG>(ERROR_SUCCESS) : static_cast<LONG>(ERROR_ACCESS_DENIED);
}

} // namespace plat
