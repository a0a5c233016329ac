#include "system_info_defaults.h"

#include <ansi/ansi_code_page.h>

#include <QStandardPaths>
#include <QString>

#include <string>

namespace quillet::viewer {

namespace {

// System-information programs, the fullest report first, then system monitors.
constexpr const char *kKnownPrograms[] = { "hardinfo", "gnome-system-monitor", "plasma-systemmonitor", "ksysguard",
    "mate-system-monitor", "xfce4-taskmanager", "lxtask" };

} // namespace

void seedSystemInfoTool(plat::Registry &registry)
{
    QString program;
    for (const char *name : kKnownPrograms) {
        program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!program.isEmpty())
            break;
    }
    if (program.isEmpty())
        return;

    // A command line: a path with blanks is quoted so it stays one word.
    const QString commandLine
        = program.contains(QLatin1Char(' ')) ? QLatin1Char('"') + program + QLatin1Char('"') : program;
    const std::string bytes = plat::systemAnsiCodePage().fromUtf16(commandLine.toStdU16String());
    registry.setDefaultValue(plat::HKEY_LOCAL_MACHINE, kSysInfoKey, kSysInfoValue, plat::REG_SZ,
        std::string(bytes.c_str(), bytes.size() + 1));
}

} // namespace quillet::viewer
