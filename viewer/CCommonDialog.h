#pragma once
// CCommonDialog: the save-file and open-file dialogs behind a set of plain
// properties and two methods. The caller sets properties, shows a dialog and
// reads the choice back from the result or the properties. One object serves
// one command; nothing is remembered between objects.
//
// The dialog shown is always Qt's own file dialog, never a desktop portal's:
// only Qt's dialog keeps the promises made here (no overwrite question unless
// asked for, the default extension added, the chosen filter pair selected),
// and being an ordinary widget it can be driven by tests like any other.

#include <QString>
#include <QStringList>

#include <cstdint>

class QFileDialog;
class QWidget;

namespace quillet::viewer {

class CCommonDialog {
public:
    // The dialog option flags understood here, with the platform's own values.
    // Flags not listed are carried in Flags unchanged and otherwise ignored.
    enum OptionFlag : std::uint32_t {
        OFN_OVERWRITEPROMPT = 0x00000002, // save: ask before replacing a file
        OFN_EXTENSIONDIFFERENT = 0x00000400, // out: the chosen extension is not DefaultExt
        OFN_FILEMUSTEXIST = 0x00001000, // open: only existing files
        OFN_NODEREFERENCELINKS = 0x00100000, // return a symbolic link itself, not its target
        OFN_FORCESHOWHIDDEN = 0x10000000, // list hidden files too
    };

    // The dialog buffers hold 255 characters of 8-bit text with a NUL: a path
    // longer than this cannot be handed back.
    static constexpr int kBufferLength = 255;

    CCommonDialog();

    QString DialogTitle() const { return m_dialogTitle; }
    void setDialogTitle(const QString &value) { m_dialogTitle = value; }
    QString DefaultExt() const { return m_defaultExt; }
    void setDefaultExt(const QString &value) { m_defaultExt = value; }
    QString filename() const { return m_filename; }
    void setFilename(const QString &value) { m_filename = value; }
    QString Filter() const { return m_filter; }
    void setFilter(const QString &value) { m_filter = value; }
    std::int16_t FilterIndex() const { return m_filterIndex; }
    void setFilterIndex(std::int16_t value) { m_filterIndex = value; }
    std::uint32_t Flags() const { return m_flags; }
    void setFlags(std::uint32_t value) { m_flags = value; }
    bool CancelError() const { return m_cancelError; }
    void setCancelError(bool value) { m_cancelError = value; }
    QString FileTitle() const { return m_fileTitle; }
    void setFileTitle(const QString &value) { m_fileTitle = value; }
    std::int16_t MaxFileSize() const { return m_maxFileSize; }
    void setMaxFileSize(std::int16_t value) { m_maxFileSize = value; }
    QString InitDir() const { return m_initDir; }
    void setInitDir(const QString &value) { m_initDir = value; }
    QWidget *ParentWnd() const { return m_parentWnd; }
    void setParentWnd(QWidget *value) { m_parentWnd = value; }

    // Show the modal dialog over ParentWnd. Return the chosen full path, or an
    // empty text when the user cancelled or the dialog failed; filename,
    // FileTitle and Flags change only when a file was chosen.
    QString CommonFileSave();
    QString CommonFileOpen();

    // strFilter, then strDescription, NUL, varItem ("*.*" when omitted), NUL.
    static QString AddFilterItem(
        const QString &strFilter, const QString &strDescription, const QString &varItem = QStringLiteral("*.*"));

    // Qt's name filters for a NUL-separated list of description and pattern
    // pairs: "Description (pattern pattern)", with "*.*" standing for every file.
    static QStringList nameFilters(const QString &filter);

private:
    enum class Kind { Save, Open };
    QString show(Kind kind);
    void configure(QFileDialog &dialog, Kind kind) const;
    static QString TrimAtNull(const QString &text);

    QString m_dialogTitle;
    QString m_defaultExt;
    QString m_filename;
    QString m_filter;
    std::int16_t m_filterIndex = 1;
    std::uint32_t m_flags = 0;
    bool m_cancelError = false;
    QString m_fileTitle;
    std::int16_t m_maxFileSize = 256;
    QString m_initDir;
    QWidget *m_parentWnd = nullptr;
};

} // namespace quillet::viewer
