#pragma once
// The Properties dialog of one cached entry: where it is stored (application,
// profile, store, file), the site it was cached for, the stored status line
// and response headers, and
// a preview of the decoded content for an image or a text.

#include <QDialog>
#include <QString>

namespace quillet::host {
class StoredEntry;
}

namespace quillet::viewer {

class frmProperties final : public QDialog {
    Q_OBJECT

public:
    frmProperties(
        const QString &address, const QString &localPath, const host::StoredEntry &entry, QWidget *parent = nullptr);
};

} // namespace quillet::viewer
