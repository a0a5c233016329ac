#pragma once
// The commands that look inside the entries of a cache list: Copy Address,
// Open Containing Folder, Properties, Save Cached Content As and Save Cached
// Content To Folder. One set serves a list: they are in its context menu
// (below the window's Delete) and in the window's Edit menu, enabled for what
// the selection allows (cookies and visited addresses have no content). The
// stored response of a row is found through the current store by the row's
// file and address.

#include <QObject>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace quillet::viewer {

class CacheListModel;
class ReportList;

class EntryContentCommands final : public QObject {
    Q_OBJECT

public:
    // `window` parents the dialogs; `list` shows `model` (rows in display order).
    EntryContentCommands(QWidget *window, ReportList *list, CacheListModel *model);

    // Adds the commands to `menu` after a separator.
    void addTo(QMenu *menu) const;
    // Puts the window's own delete command at the top of the list's context
    // menu, above the commands here: the same action as its menu entry.
    void putDeleteInContextMenu(QAction *deleteCommand) const;
    // Sets what the commands allow for the selection now.
    void updateEnabled();

    // Saving shows a progress window with Cancel above this many bytes stored,
    static constexpr std::uint64_t kProgressThreshold = std::uint64_t { 4 } * 1024 * 1024;
    // and, from its start, for more entries than this.
    static constexpr std::size_t kProgressEntries = 200;

private:
    struct Row {
        QString address;
        QString localPath;
        bool hasContent = false;
    };
    std::vector<Row> selectedRows() const;
    QAction *addAction(const char *name, const QString &caption, void (EntryContentCommands::*command)());

    void copyAddress();
    void openContainingFolder();
    void properties();
    void saveAs();
    void saveToFolder();

    QWidget *m_window;
    ReportList *m_list;
    CacheListModel *m_model;
    QMenu *m_contextMenu;
    std::vector<QAction *> m_actions;
    QAction *m_copyAddress = nullptr;
    QAction *m_openFolder = nullptr;
    QAction *m_properties = nullptr;
    QAction *m_saveAs = nullptr;
    QAction *m_saveToFolder = nullptr;
};

} // namespace quillet::viewer
