#include "system_info_defaults.h"

#include <ansi/ansi_code_page.h>

#include <QStandardPaths>
#include <QString>

#include <string>

namespace quillet::viewer {

namespace {

// System-information programs, the fullest report first, then system monitors.
constexpr const char *kKnownPrograms[] = {"hardinfo",  "gnome-system-monitor", "plasma-systemmonitor",
                                          "ksysguard", "mate-system-monitor",  "xfce4-taskmanager",
                                          "lxtask"};

bool hasCommandLine(plat::Registry &registry)
{
    plat::HKEY key = 0;
    if (registry.RegOpenKeyExA(plat::HKEY_LOCAL_MACHINE, kSysInfoKey, 0, plat::KEY_QUERY_VALUE, &key)
        != static_cast<plat::LONG>(plat::ERROR_SUCCESS))
        return false;
    plat::DWORD size = 0;
    const plat::LONG found = registry.RegQueryValueExA(key, kSysInfoValue, nullptr, nullptr, nullptr, &size);
    registry.RegCloseKey(key);
    return found == static_cast<plat::LONG>(plat::ERROR_SUCCESS);
}

} // namespace

void seedSystemInfoTool(plat::Registry &registry)
{
    if (hasCommandLine(registry))
        return;
    QString program;
    for (const char *name : kKnownPrograms) {
        program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!program.isEmpty())
            break;
    }
    if (program.isEmpty())
        return;

    // A command line: a path with blanks is quoted so it stays one word.
    const QString commandLine = program.contains(QLatin1Char(' ')) ? QLatin1Char('"') + program + QLatin1Char('"')
                                                                    : program;
    const std::string bytes = plat::systemAnsiCodePage().fromUtf16(commandLine.toStdU16String());
    plat::HKEY key = 0;
    if (registry.RegCreateKeyExA(plat::HKEY_LOCAL_MACHINE, kSysInfoKey, &key)
        != static_cast<plat::LONG>(plat::ERROR_SUCCESS))
        return;
    registry.RegSetValueExA(key, kSysInfoValue, 0, plat::REG_SZ, reinterpret_cast<const plat::BYTE *>(bytes.c_str()),
                            static_cast<plat::DWORD>(bytes.size() + 1));
    registry.RegCloseKey(key);
}

} // namespace quillet::viewer
