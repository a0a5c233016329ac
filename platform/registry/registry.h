#pragma once
// A small stand-in for the system registry: keys under predefined roots,
// typed values with raw data bytes, read and written through the calls of
// the 8-bit text interface. Each root is one hive file in a folder of its
// own (per user: $XDG_DATA_HOME/quillet/registry; tests give their own).
//
// Opening checks the rights asked for against the rights the user holds on
// the key: those recorded with the key in its hive, cut to the read rights
// when the hive file cannot be written. A key handle holds the rights it was
// opened with; a query needs KEY_QUERY_VALUE.

#include "hive.h"
#include <win_types.h>

#include <QString>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace plat {

using HKEY = std::uint32_t;
using LONG = std::int32_t;
using REGSAM = DWORD;
using BYTE = std::uint8_t;

inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr HKEY HKEY_USERS = 0x80000003u;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM READ_CONTROL = 0x00020000;
inline constexpr REGSAM KEY_READ = 0x00020019;
inline constexpr REGSAM KEY_WRITE = 0x00020006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

inline constexpr LONG ERROR_BAD_PATHNAME = 161;
inline constexpr LONG ERROR_MORE_DATA = 234;

class Registry {
public:
    explicit Registry(QString folder);
    ~Registry();
    Registry(const Registry &) = delete;
    Registry &operator=(const Registry &) = delete;

    // $XDG_DATA_HOME/quillet/registry, else ~/.local/share/quillet/registry.
    static QString userFolder();
    const QString &folder() const { return m_folder; }

    // Opens an existing key below hKey (a root or an open key); ulOptions must be 0.
    LONG RegOpenKeyExA(HKEY hKey, const char *lpSubKey, DWORD ulOptions, REGSAM samDesired, HKEY *phkResult);
    // With lpData null only the type and size are given back. A buffer
    // smaller than the data gives ERROR_MORE_DATA and the size needed.
    LONG RegQueryValueExA(
        HKEY hKey, const char *lpValueName, DWORD *lpReserved, DWORD *lpType, BYTE *lpData, DWORD *lpcbData);
    LONG RegCloseKey(HKEY hKey);
    // Opens a key, making it and the keys above it when missing, with all rights.
    LONG RegCreateKeyExA(HKEY hKey, const char *lpSubKey, HKEY *phkResult);
    LONG RegSetValueExA(
        HKEY hKey, const char *lpValueName, DWORD Reserved, DWORD dwType, const BYTE *lpData, DWORD cbData);

    // Records the rights the user holds on a key and the keys below it.
    LONG setKeyAccess(HKEY root, const char *subKey, REGSAM granted);

    // A value this registry answers with, in memory only, wherever the hive
    // file holds none under that name: what the machine offers by itself.
    void setDefaultValue(HKEY root, const char *subKey, const char *valueName, DWORD type, std::string data);

    // Handles opened and not yet closed.
    std::size_t openKeys() const { return m_open.size(); }

private:
    struct OpenKey {
        HKEY root;
        std::string path;
        REGSAM rights;
    };
    // The root and path a handle stands for, or false for an unknown handle.
    bool resolve(HKEY hKey, const char *subKey, OpenKey &out) const;
    QString hivePath(HKEY root) const;
    // The root's hive file with the default values added where it lacks them.
    registry::Hive readHive(HKEY root) const;
    HKEY newHandle(OpenKey key);

    QString m_folder;
    std::map<HKEY, std::vector<std::pair<std::string, registry::HiveValue>>> m_defaults; // root -> (key, value)
    std::map<HKEY, OpenKey> m_open;
    HKEY m_nextHandle = 1;
};

} // namespace plat
