/*
 * Holds a text list of sites as editable rows, one per line, and turns the rows back into text on
 * accept. The constructor loads the file and settles the mode for the dialog's life: a damaged
 * list clears m_readable, and showProblems and accept then return early. Otherwise m_savedLines
 * keeps the rows as loaded, and accept compares with them to decide whether to write. Edits live
 * only in the rows until accept calls saveList. Row order matters, because showProblems parses the
 * joined rows and finds the row to mark from the line number of a problem.
 */
#include "frmKeptSites.h"

#include <keptsites/kept_sites_file.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

namespace quillet::viewer {

frmKeptSites::frmKeptSites(const QString &path, QWidget *owner)
    : QDialog(owner)
    , m_path(path)
{
    setObjectName(QStringLiteral("frmKeptSites"));
    setWindowTitle(QStringLiteral("Kept Sites"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *explanation = new QLabel(
        QStringLiteral("Deleting leaves the cookies, visited addresses and cached content of these sites in place. "
                       "One site a line: a domain with its subdomains (example.org), one host (mail.example.org), "
                       "an IP address or a range (192.168.1.0/24). Lines starting with # are comments."),
        this);
    explanation->setWordWrap(true);

    m_lstSites = new QListWidget(this);
    m_lstSites->setObjectName(QStringLiteral("lstSites"));
    m_lstSites->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lstSites->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);

    m_cmdAdd = new QPushButton(QStringLiteral("&Add"), this);
    m_cmdAdd->setObjectName(QStringLiteral("cmdAdd"));
    m_cmdEdit = new QPushButton(QStringLiteral("&Edit"), this);
    m_cmdEdit->setObjectName(QStringLiteral("cmdEdit"));
    m_cmdRemove = new QPushButton(QStringLiteral("&Remove"), this);
    m_cmdRemove->setObjectName(QStringLiteral("cmdRemove"));
    auto *side = new QVBoxLayout;
    side->addWidget(m_cmdAdd);
    side->addWidget(m_cmdEdit);
    side->addWidget(m_cmdRemove);
    side->addStretch();
    auto *middle = new QHBoxLayout;
    middle->addWidget(m_lstSites, 1);
    middle->addLayout(side);

    m_lblProblems = new QLabel(this);
    m_lblProblems->setObjectName(QStringLiteral("lblProblems"));
    m_lblProblems->setWordWrap(true);
    m_lblProblems->setTextFormat(Qt::PlainText);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_cmdOK = m_buttons->button(QDialogButtonBox::Ok);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(middle, 1);
    layout->addWidget(m_lblProblems);
    layout->addWidget(m_buttons);

    connect(m_cmdAdd, &QPushButton::clicked, this, &frmKeptSites::cmdAdd_Click);
    connect(m_cmdEdit, &QPushButton::clicked, this, &frmKeptSites::cmdEdit_Click);
    connect(m_cmdRemove, &QPushButton::clicked, this, &frmKeptSites::cmdRemove_Click);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &frmKeptSites::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &frmKeptSites::reject);

    const keptsites::LoadedList list = keptsites::loadList(m_path);
    if (list.isDamaged()) {
        // Shown, not edited: saving would replace a list the dialog could not read.
        m_readable = false;
        m_lblProblems->setText(QStringLiteral("The list \"%1\" cannot be read (%2), so it cannot be edited here.")
                                   .arg(QDir::toNativeSeparators(m_path), list.error));
        for (QWidget *part :
            { static_cast<QWidget *>(m_lstSites), static_cast<QWidget *>(m_cmdAdd), static_cast<QWidget *>(m_cmdEdit),
                static_cast<QWidget *>(m_cmdRemove), static_cast<QWidget *>(m_cmdOK) })
            part->setEnabled(false);
    } else {
        // No file, or an empty one, is a list without lines: no blank row to
        // show or to save back.
        QStringList fileLines = list.text.isEmpty() ? QStringList() : list.text.split(u'\n');
        // Splitting "a\nb\n" gives "a", "b" and an empty string; that last piece is only the end
        // of the final line and would show as a blank row.
        if (list.text.endsWith(u'\n'))
            fileLines.removeLast();
        for (QString &line : fileLines) {
            // A file with CRLF endings leaves a carriage return on each piece. A changed list is
            // later joined with plain newlines, so saving it turns CRLF into LF.
            if (line.endsWith(u'\r'))
                line.chop(1);
            addLine(line);
        }
        // Taken from the rows, not from the file's text, so accept compares two lists that went
        // through the same clean-up.
        m_savedLines = lines();
        showProblems();
    }
    // Connected only after loading: setFlags in addLine emits itemChanged, and the whole list
    // would otherwise be parsed again for each row added.
    connect(m_lstSites, &QListWidget::itemChanged, this, &frmKeptSites::showProblems);
    resize(480, 360);
}

void frmKeptSites::addLine(const QString &text)
{
    // Giving the list as parent appends the item and hands over ownership; cmdAdd_Click relies on
    // the new row being the last.
    auto *item = new QListWidgetItem(text, m_lstSites);
    // Items of a QListWidget are not editable by default, and without this flag editItem opens no
    // editor.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
}

QStringList frmKeptSites::lines() const
{
    QStringList texts;
    for (int row = 0; row < m_lstSites->count(); ++row)
        texts << m_lstSites->item(row)->text();
    return texts;
}

void frmKeptSites::showProblems()
{
    // Going on would replace the message that the file cannot be read with an empty text.
    if (!m_readable)
        return;
    // The same reading, and the same words, as when a deletion or the
    // command line reads the file.
    std::vector<keptsites::LineProblem> problems;
    keptsites::KeptSites::fromText(lines().join(u'\n'), &problems);
    QStringList texts;
    // setIcon and setToolTip emit itemChanged, which calls this method again. Only the widget's
    // signals are blocked, not its model's, so the view still repaints.
    const QSignalBlocker marking(m_lstSites); // marking a row is no edit of the list
    // Marks from the last check are cleared first, since a line corrected meanwhile no longer
    // appears among the problems.
    for (int row = 0; row < m_lstSites->count(); ++row) {
        m_lstSites->item(row)->setIcon(QIcon());
        m_lstSites->item(row)->setToolTip(QString());
    }
    for (const keptsites::LineProblem &problem : problems) {
        QString text = problem.describe() + QStringLiteral("; the line is ignored.");
        text[0] = text[0].toUpper();
        texts << text;
        // Each row is one line of the list.
        if (QListWidgetItem *item = m_lstSites->item(problem.line - 1)) {
            item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
            item->setToolTip(text);
        }
    }
    m_lblProblems->setText(texts.join(u'\n'));
}

void frmKeptSites::cmdAdd_Click()
{
    addLine(QString());
    QListWidgetItem *added = m_lstSites->item(m_lstSites->count() - 1);
    m_lstSites->setCurrentItem(added);
    m_lstSites->editItem(added);
}

void frmKeptSites::cmdEdit_Click()
{
    if (QListWidgetItem *current = m_lstSites->currentItem())
        m_lstSites->editItem(current);
}

void frmKeptSites::cmdRemove_Click()
{
    // selectedItems returns a list of its own, so deleting an item, which also takes it out of the
    // widget, does not disturb the loop.
    const QList<QListWidgetItem *> chosen = m_lstSites->selectedItems();
    for (QListWidgetItem *item : chosen)
        delete item;
    // Removing a row emits no itemChanged, and the rows below move up, so their line numbers have
    // to be worked out again.
    showProblems();
}

void frmKeptSites::accept()
{
    if (!m_readable)
        return;
    // Lines left empty at the end (an Add not typed into) are dropped; blank
    // lines between sites stay. An unchanged list is not written at all.
    const auto withoutTrailingBlanks = [](QStringList texts) {
        // The rows "a", "", "b", "", " " become "a", "", "b". The list is passed by value, so
        // m_savedLines stays untouched.
        while (!texts.isEmpty() && texts.back().trimmed().isEmpty())
            texts.removeLast();
        return texts;
    };
    const QStringList texts = withoutTrailingBlanks(lines());
    if (texts != withoutTrailingBlanks(m_savedLines)) {
        QString text = texts.join(u'\n');
        // A list without lines is saved as an empty text; a lone newline would come back as one
        // blank row.
        if (!text.isEmpty())
            text += u'\n';
        const QString problem = keptsites::saveList(m_path, text);
        // An empty string from saveList means success. On failure the dialog stays open with the
        // edits still in its rows.
        if (!problem.isEmpty()) {
            QMessageBox::warning(this, windowTitle(),
                QStringLiteral("The list could not be saved to \"%1\": %2.\n\nThe file is as it was.")
                    .arg(QDir::toNativeSeparators(m_path), problem));
            return;
        }
    }
    QDialog::accept();
}

} // namespace quillet::viewer
