#pragma once
// The Kept Sites dialog: the lines of the kept-sites list, to add, edit and
// remove. OK writes the list back atomically (a temporary file renamed over
// it, owner and mode kept); Cancel leaves it as it was. A line that names no
// site is marked in the list and described below it, in the words the
// command line uses for the file, as soon as it is entered, so a mistake
// shows before a deletion ignores the line. A list that cannot be read is shown as such
// and never overwritten.

#include <QDialog>
#include <QString>
#include <QStringList>

class QDialogButtonBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace quillet::viewer {

class frmKeptSites final : public QDialog {
    Q_OBJECT

public:
    // Edits the list at `path`.
    frmKeptSites(const QString &path, QWidget *owner);

    QListWidget *lstSites() const { return m_lstSites; }
    QPushButton *cmdAdd() const { return m_cmdAdd; }
    QPushButton *cmdEdit() const { return m_cmdEdit; }
    QPushButton *cmdRemove() const { return m_cmdRemove; }
    QPushButton *cmdOK() const { return m_cmdOK; }
    QLabel *lblProblems() const { return m_lblProblems; }
    // The lines as the dialog shows them now.
    QStringList lines() const;

    void accept() override;

private:
    void cmdAdd_Click();
    void cmdEdit_Click();
    void cmdRemove_Click();
    void showProblems();
    void addLine(const QString &text);

    QString m_path;
    QStringList m_savedLines; // the file's lines when the dialog opened
    bool m_readable = true;
    QListWidget *m_lstSites = nullptr;
    QPushButton *m_cmdAdd = nullptr;
    QPushButton *m_cmdEdit = nullptr;
    QPushButton *m_cmdRemove = nullptr;
    QPushButton *m_cmdOK = nullptr;
    QLabel *m_lblProblems = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};

} // namespace quillet::viewer
