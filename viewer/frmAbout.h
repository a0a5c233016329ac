#pragma once
// The About window: the program's icon, title and version, an authorship
// line with a description, two notices and the project's web address, which
// opens in the desktop's browser when clicked. "System Info..." starts the
// system-information program that the registry names; every way that can
// fail ends in one message.

#ifndef Q_MOC_RUN // moc cannot read the C++20 library headers these pull in
#include <registry/registry.h>
#endif

#include <QDialog>
#include <QString>

class QPushButton;

namespace quillet::viewer {

class ClickLabel;

class frmAbout final : public QDialog {
    Q_OBJECT

public:
    // `registry` is where StartSysInfo looks; it must outlive the window.
    frmAbout(plat::Registry &registry, QWidget *owner);

    static QString versionText();

    // Opens the project's web address; nothing is reported when it cannot.
    void RunShellExecute();
    // Starts the system-information program, or says that it is unavailable.
    void StartSysInfo();
    // Reads value SubKeyRef of key KeyName under KeyRoot into KeyVal: a string
    // as text, a number as "&h" and its hexadecimal bytes, most significant
    // first; another type leaves KeyVal as it was. False, with KeyVal empty,
    // when the key cannot be opened with the rights asked or the value cannot
    // be read into 1024 bytes. Data of length 0 raises a RunTimeError.
    bool GetKeyValue(plat::HKEY KeyRoot, const QString &KeyName, const QString &SubKeyRef, QString &KeyVal);

    void reject() override;

private:
    void Form_Load();
    void cmdOK_Click();
    void cmdSysInfo_Click();
    void lblLink_Click();
    // Starts a program in a window of its own, not waiting for it; a program
    // that cannot be started raises a RunTimeError.
    void startProgram(const QString &program, const QStringList &arguments);
    void showUnavailable();

    plat::Registry &m_registry;
    QPushButton *m_cmdOK = nullptr;
    QPushButton *m_cmdSysInfo = nullptr;
    ClickLabel *m_lblLink = nullptr;
};

} // namespace quillet::viewer
