#include "CCommonDialog.h"

#include <ansi/ansi_code_page.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <string_view>

namespace quillet::viewer {

namespace {

// Bytes the text takes in the 8-bit code page the dialog buffers are kept in.
qsizetype ansiLength(const QString &text)
{
    const QStringView view(text);
    const std::u16string_view units(view.utf16(), static_cast<std::size_t>(view.size()));
    return static_cast<qsizetype>(plat::systemAnsiCodePage().fromUtf16(units).size());
}

constexpr qsizetype kLongestPath = CCommonDialog::kBufferLength - 1; // room for the NUL

} // namespace

CCommonDialog::CCommonDialog()
    : m_initDir(QDir::currentPath())
{
}

QString CCommonDialog::AddFilterItem(const QString &strFilter, const QString &strDescription, const QString &varItem)
{
    try {
        return strFilter + strDescription + QChar(u'\0') + varItem + QChar(u'\0');
    } catch (...) {
        return {};
    }
}

QString CCommonDialog::TrimAtNull(const QString &text)
{
    try {
        const qsizetype end = text.indexOf(QChar(u'\0'));
        return end < 0 ? text : text.left(end);
    } catch (...) {
        return {};
    }
}

QStringList CCommonDialog::nameFilters(const QString &filter)
{
    // The pair list ends at the first empty item, as the platform reads it.
    const QStringList items = filter.split(QChar(u'\0'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < items.size(); i += 2) {
        if (items[i].isEmpty() && items[i + 1].isEmpty())
            break;
        QStringList patterns = items[i + 1].split(u';', Qt::SkipEmptyParts);
        // On the platform "*.*" is every file, dot or no dot.
        for (QString &pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == u"*.*")
                pattern = QStringLiteral("*");
        }
        // The dialog hides the parenthesised patterns, so the description is
        // shown as the caller wrote it.
        filters.append(items[i] + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    return filters;
}

void CCommonDialog::configure(QFileDialog &dialog, Kind kind) const
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(kind == Kind::Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(
        kind == Kind::Open && (m_flags & OFN_FILEMUSTEXIST) != 0 ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // Without the prompt flag an existing file is chosen, and so replaced, at once.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, (m_flags & OFN_OVERWRITEPROMPT) == 0);
    dialog.setOption(QFileDialog::DontResolveSymlinks, (m_flags & OFN_NODEREFERENCELINKS) != 0);
    if ((m_flags & OFN_FORCESHOWHIDDEN) != 0)
        dialog.setFilter(dialog.filter() | QDir::Hidden);
    if (!m_dialogTitle.isEmpty())
        dialog.setWindowTitle(m_dialogTitle);

    const QStringList filters = nameFilters(m_filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        if (m_filterIndex >= 1 && m_filterIndex <= filters.size())
            dialog.selectNameFilter(filters[m_filterIndex - 1]);
    }
    dialog.setDirectory(m_initDir);
    dialog.setDefaultSuffix(m_defaultExt);

    // The file buffer starts with filename, read up to its first NUL. A name
    // too long for the buffer is shortened to what fits rather than refused:
    // the user sees it in the dialog and can still correct it.
    QString initial = TrimAtNull(m_filename);
    while (ansiLength(initial) > kLongestPath) {
        initial.chop(1);
        if (!initial.isEmpty() && initial.back().isHighSurrogate())
            initial.chop(1);
    }
    if (!initial.isEmpty())
        dialog.selectFile(initial);
}

QString CCommonDialog::show(Kind kind)
{
    try {
        QFileDialog dialog(m_parentWnd);
        configure(dialog, kind);
        if (dialog.exec() != QDialog::Accepted)
            return {};
        const QStringList chosen = dialog.selectedFiles();
        if (chosen.isEmpty())
            return {};
        const QString &path = chosen.front();
        // The platform dialog fails, like a cancel, when the path does not
        // fit its buffer; a shortened path would name another file.
        if (path.isEmpty() || ansiLength(path) > kLongestPath)
            return {};

        std::uint32_t flags = m_flags & ~std::uint32_t { OFN_EXTENSIONDIFFERENT };
        if (!m_defaultExt.isEmpty() && QFileInfo(path).suffix().compare(m_defaultExt, Qt::CaseInsensitive) != 0)
            flags |= OFN_EXTENSIONDIFFERENT;
        m_flags = flags;
        m_filename = path;
        m_fileTitle = QFileInfo(path).fileName();
        return path;
    } catch (...) {
        return {};
    }
}

QString CCommonDialog::CommonFileSave()
{
    return show(Kind::Save);
}

QString CCommonDialog::CommonFileOpen()
{
    return show(Kind::Open);
}

} // namespace quillet::viewer
