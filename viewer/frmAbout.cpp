#include "frmAbout.h"

#include "app_info.h"
#include "click_label.h"
#include "layout_font.h"
#include "run_time_error.h"
#include "system_info_defaults.h"
#include "twips.h"

#include <ansi/ansi_code_page.h>

#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QUrl>

#include <array>

namespace quillet::viewer {

namespace {

// The rights GetKeyValue asks for: query and set value, create sub-key,
// enumerate sub-keys, notify, create link and read control.
constexpr plat::REGSAM kKeyRights = 0x2003F;
constexpr plat::DWORD kValueBufferSize = 1024;

constexpr QLatin1StringView kAuthorship("Written by the Quillet authors.");
constexpr QLatin1StringView kDescription(
    "Shows the cache, cookies and history of your browsers, and deletes what you choose.");
constexpr QLatin1StringView kRightsNotice("Copyright (C) 2026 the Quillet authors");
constexpr QLatin1StringView kDisclaimer("Quillet comes with no warranty of any kind. Deleted cache entries cannot "
                                        "be brought back: use it at your own risk.");

QLabel *addLabel(QWidget *owner, const char *name, const QRect &place, const QString &text = {})
{
    auto *label = new QLabel(text, owner);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(place);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// One of the two lines of the etched separator.
void addLine(QWidget *owner, int index, const QRect &place, const QColor &colour)
{
    auto *line = new QWidget(owner);
    line->setObjectName(QStringLiteral("Line1"));
    line->setProperty("Index", index);
    line->setGeometry(place);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, colour);
    line->setPalette(palette);
}

// An ordinary file: hidden files (dot names) do not count.
bool isOrdinaryFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isHidden();
}

} // namespace

frmAbout::frmAbout(plat::Registry &registry, QWidget *owner)
    : QDialog(owner)
    , m_registry(registry)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Quillet"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(twipsToPixelsX(*this, 5655), twipsToPixelsY(*this, 3960));
    useLayoutFont(*this);

    QLabel *picIcon = addLabel(this, "picIcon", twipsToPixels(*this, 240, 240, 480, 480));
    picIcon->setPixmap(QIcon(QStringLiteral(":/quillet/quillet.png")).pixmap(32, 32));

    setTextColour(addLabel(this, "lblTitle", twipsToPixels(*this, 1050, 240, 3885, 360)), Qt::black);
    addLabel(this, "Label1", twipsToPixels(*this, 1080, 600, 3885, 360), kRightsNotice);
    addLabel(this, "lblVersion", twipsToPixels(*this, 1080, 960, 3885, 360));
    QLabel *lblDescription = addLabel(this, "lblDescription", twipsToPixels(*this, 1050, 1320, 3885, 885));
    lblDescription->setWordWrap(true);
    setTextColour(lblDescription, Qt::black);

    m_lblLink = new ClickLabel(QString::fromLatin1(kProjectAddress), this);
    m_lblLink->setObjectName(QStringLiteral("lblLink"));
    m_lblLink->setGeometry(twipsToPixels(*this, 1080, 2280, 2775, 255));
    m_lblLink->setTextFormat(Qt::PlainText);
    m_lblLink->setCursor(Qt::PointingHandCursor);
    QFont linkFont(QStringLiteral("MS Sans Serif"));
    linkFont.setPointSizeF(kLayoutPointSize);
    linkFont.setItalic(true);
    m_lblLink->setFont(linkFont);
    setTextColour(m_lblLink, QColor(0, 0, 255));
    connect(m_lblLink, &ClickLabel::clicked, this, &frmAbout::lblLink_Click);

    addLine(this, 1, twipsToPixels(*this, 240, 2520, 5465 - 240, 15), QColor(128, 128, 128));
    addLine(this, 0, twipsToPixels(*this, 240, 2535, 5450 - 240, 30), Qt::white);

    QLabel *lblDisclaimer = addLabel(this, "lblDisclaimer", twipsToPixels(*this, 255, 2745, 3870, 1185), kDisclaimer);
    lblDisclaimer->setWordWrap(true);
    setTextColour(lblDisclaimer, Qt::black);

    m_cmdOK = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setGeometry(twipsToPixels(*this, 4245, 2745, 1260, 345));
    m_cmdOK->setDefault(true);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);

    m_cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    m_cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    m_cmdSysInfo->setGeometry(twipsToPixels(*this, 4260, 3195, 1245, 345));
    m_cmdSysInfo->setAutoDefault(false);
    connect(m_cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);

    Form_Load();
}

QString frmAbout::versionText()
{
    return QStringLiteral("Version %1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
}

void frmAbout::Form_Load()
{
    findChild<QLabel *>(QStringLiteral("lblVersion"))->setText(versionText());
    findChild<QLabel *>(QStringLiteral("lblTitle"))->setText(QString::fromLatin1(kAppTitle));
    findChild<QLabel *>(QStringLiteral("lblDescription"))
        ->setText(kAuthorship + QLatin1StringView("\r\n\r\n") + kDescription);
}

void frmAbout::cmdOK_Click()
{
    accept();
}

// OK is the cancel button too: Escape and the close box press it.
void frmAbout::reject()
{
    m_cmdOK->click();
}

void frmAbout::lblLink_Click()
{
    RunShellExecute();
}

void frmAbout::cmdSysInfo_Click()
{
    StartSysInfo();
}

void frmAbout::RunShellExecute()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kProjectAddress)));
}

void frmAbout::startProgram(const QString &program, const QStringList &arguments)
{
    if (program.isEmpty() || !QProcess::startDetached(program, arguments))
        throw RunTimeError(kFileNotFound, "File not found");
}

void frmAbout::StartSysInfo()
{
    try {
        QString SysInfoPath;
        if (GetKeyValue(plat::HKEY_LOCAL_MACHINE, QString::fromLatin1(kSysInfoKey), QString::fromLatin1(kSysInfoValue),
                SysInfoPath)) {
            // A command line, split into program and arguments without a shell.
            const QStringList words = QProcess::splitCommand(SysInfoPath);
            startProgram(words.value(0), words.mid(1));
            return;
        }
        if (GetKeyValue(plat::HKEY_LOCAL_MACHINE, QString::fromLatin1(kSysInfoLocationKey),
                QString::fromLatin1(kSysInfoLocationValue), SysInfoPath)) {
            // The folder is joined with a backslash, as the value's writers expect.
            const QString program = SysInfoPath + QString::fromLatin1(kSysInfoProgramFile);
            if (isOrdinaryFile(program)) {
                startProgram(program, {});
                return;
            }
        }
    } catch (const std::exception &) {
        // Every failure, in the look-ups or the start, ends in the one message below.
    }
    showUnavailable();
}

void frmAbout::showUnavailable()
{
    QMessageBox message(QMessageBox::NoIcon, QString::fromLatin1(kAppTitle),
        QStringLiteral("System Information Is Unavailable At This Time"), QMessageBox::Ok, this);
    message.exec();
}

bool frmAbout::GetKeyValue(plat::HKEY KeyRoot, const QString &KeyName, const QString &SubKeyRef, QString &KeyVal)
{
    const plat::AnsiCodePage &ansi = plat::systemAnsiCodePage();
    plat::HKEY hKey = 0;
    // The key is closed on every way out, a raised error included.
    struct KeyCloser {
        plat::Registry &registry;
        plat::HKEY &key;
        ~KeyCloser()
        {
            if (key != 0)
                registry.RegCloseKey(key);
        }
    } closer { m_registry, hKey };

    const std::string keyName = ansi.fromUtf16(KeyName.toStdU16String());
    if (m_registry.RegOpenKeyExA(KeyRoot, keyName.c_str(), 0, kKeyRights, &hKey)
        != static_cast<plat::LONG>(plat::ERROR_SUCCESS)) {
        hKey = 0;
        KeyVal.clear();
        return false;
    }

    std::array<char, kValueBufferSize> tmpVal {};
    plat::DWORD KeyValSize = kValueBufferSize;
    plat::DWORD KeyValType = 0;
    const std::string valueName = ansi.fromUtf16(SubKeyRef.toStdU16String());
    if (m_registry.RegQueryValueExA(
            hKey, valueName.c_str(), nullptr, &KeyValType, reinterpret_cast<plat::BYTE *>(tmpVal.data()), &KeyValSize)
        != static_cast<plat::LONG>(plat::ERROR_SUCCESS)) {
        KeyVal.clear();
        return false;
    }

    // The whole buffer as text, then cut to the size read, dropping one terminating NUL.
    const QString buffer = QString::fromStdU16String(ansi.toUtf16(std::string_view(tmpVal.data(), tmpVal.size())));
    const auto size = static_cast<qsizetype>(KeyValSize);
    if (size == 0 || size > buffer.size())
        throw RunTimeError(kInvalidProcedureCall, "Invalid procedure call or argument");
    const qsizetype kept = buffer.at(size - 1).isNull() ? size - 1 : size;

    switch (KeyValType) {
    case plat::REG_SZ:
        KeyVal = buffer.left(kept);
        break;
    case plat::REG_DWORD: {
        // The kept bytes, last (most significant) first, two upper-case digits each. They are
        // read from the data rather than the decoded text, which a UTF-8 code page would
        // change for bytes of 0x80 and above; in a one-byte code page both are the same.
        QString digits;
        for (qsizetype i = kept - 1; i >= 0; --i) {
            const auto byte = static_cast<unsigned char>(tmpVal[static_cast<std::size_t>(i)]);
            digits += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        }
        // The general formatting of this text leaves it as it is: the "&h" form is kept.
        KeyVal = QStringLiteral("&h") + digits;
        break;
    }
    default:
        break; // other types leave KeyVal as the caller passed it
    }
    return true;
}

} // namespace quillet::viewer
