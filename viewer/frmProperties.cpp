/*
 * Builds a dialog about one stored entry entirely in the constructor: a form of facts about where
 * the entry lives, its response headers, and a preview when the content type allows one. The
 * content type, put in lower case once, decides in previewOf whether the content is read at all
 * and under which limit. The entry is used only while the constructor runs; the widgets hold their
 * own text and picture from then on.
 */
#include "frmProperties.h"

#include <quillet/host/listed_entry.h>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace quillet::viewer {

namespace {

// What a preview decodes at most: enough for any picture worth looking at
// in a dialog, and the start of a long text.
constexpr std::uint64_t kImagePreviewLimit = std::uint64_t { 16 } * 1024 * 1024;
// Kept a whole multiple of 1024, as the note under a cut text divides it by 1024: 262144 bytes are
// told as 256 KiB.
constexpr std::uint64_t kTextPreviewLimit = std::uint64_t { 256 } * 1024;
constexpr int kPreviewSide = 320;

// Expects `type` in lower case, since these comparisons are case-sensitive. Parameters do no harm:
// "application/json; charset=utf-8" still contains "json".
bool isTextType(const QString &type)
{
    return type.startsWith(QLatin1String("text/")) || type.contains(QLatin1String("json"))
        || type.contains(QLatin1String("javascript")) || type.contains(QLatin1String("xml"));
}

QLabel *selectableLabel(const QString &text, const char *name)
{
    auto *label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

// The preview of an image or a text, or null for other content.
QWidget *previewOf(const host::StoredEntry &entry, const QString &type)
{
    // Images are told apart first, so "image/svg+xml" is handled as a picture although isTextType
    // would accept it for its "xml".
    const bool image = type.startsWith(QLatin1String("image/"));
    if (!image && !isTextType(type))
        return nullptr;
    bool cut = false;
    QString note;
    const QByteArray bytes = entry.content(image ? kImagePreviewLimit : kTextPreviewLimit, &cut, &note);
    if (image) {
        auto *label = new QLabel;
        label->setObjectName(QStringLiteral("imgPreview"));
        const QImage picture = QImage::fromData(bytes);
        // Empty bytes end up here as well as undecodable ones. A note from reading the content is
        // the more exact reason and replaces the general one.
        if (picture.isNull()) {
            label->setText(QStringLiteral("(the picture cannot be shown: %1)")
                               .arg(note.isEmpty() ? QStringLiteral("not a picture this program reads") : note));
        } else {
            // Pictures are only ever shrunk: 1280 x 640 becomes 320 x 160, while 200 x 100 keeps
            // its size instead of being blurred by enlarging.
            label->setPixmap(QPixmap::fromImage(picture.width() > kPreviewSide || picture.height() > kPreviewSide
                    ? picture.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                    : picture));
        }
        return label;
    }
    auto *text = new QPlainTextEdit;
    text->setObjectName(QStringLiteral("txtPreview"));
    text->setReadOnly(true);
    QString shown = QString::fromUtf8(bytes);
    // At most one remark follows the text; when it was cut, the cut is told and any note is left
    // out.
    if (cut)
        shown += QStringLiteral("\n…(only the first %1 KiB are shown)").arg(kTextPreviewLimit / 1024);
    else if (!note.isEmpty())
        shown += QStringLiteral("\n…(%1)").arg(note);
    text->setPlainText(shown);
    return text;
}

} // namespace

// Profile and store get a row only when the entry has them, while "Cached for site" is always
// there, with a fallback text for an empty site.
frmProperties::frmProperties(
    const QString &address, const QString &localPath, const host::StoredEntry &entry, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmProperties"));
    setWindowTitle(QStringLiteral("Properties"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Address:"), selectableLabel(address, "lblAddress"));
    // Where the entry is stored, named apart from the kept-sites list.
    form->addRow(QStringLiteral("Application:"), selectableLabel(entry.application(), "lblApplication"));
    if (const QString profile = entry.profile(); !profile.isEmpty())
        form->addRow(QStringLiteral("Profile:"), selectableLabel(profile, "lblProfile"));
    if (const QString store = entry.store(); !store.isEmpty())
        form->addRow(QStringLiteral("Store:"), selectableLabel(store, "lblStore"));
    const QString site = entry.topLevelSite();
    // The site whose pages the content was cached for: browsers that keep
    // their cache apart by site keep each site's copy of the same address.
    form->addRow(QStringLiteral("Cached for site:"),
        selectableLabel(site.isEmpty() ? QStringLiteral("any site (not kept apart by site)") : site, "lblCachedFor"));
    form->addRow(QStringLiteral("File:"), selectableLabel(localPath, "lblPath"));
    // The top-level site the browser cached it for, where it keeps each site's cache apart.
    if (!site.isEmpty())
        form->addRow(QStringLiteral("Partition:"), selectableLabel(site, "lblPartition"));
    form->addRow(QStringLiteral("Status:"), selectableLabel(entry.statusLine(), "lblStatus"));

    auto *headers = new QPlainTextEdit;
    headers->setObjectName(QStringLiteral("txtHeaders"));
    headers->setReadOnly(true);
    QString headerText;
    for (const auto &[name, value] : entry.headers())
        headerText += name + QStringLiteral(": ") + value + u'\n';
    headers->setPlainText(headerText);

    // Installed on the dialog, this layout makes the dialog the parent of the widgets added to it,
    // the form's labels included. That is why they are created without a parent and never deleted
    // here.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Response headers:")));
    layout->addWidget(headers);
    // Lower case is what previewOf and isTextType rely on: "Image/PNG" would otherwise get no
    // preview.
    const QString type = entry.header("Content-Type").toLower();
    if (QWidget *preview = previewOf(entry, type)) {
        layout->addWidget(new QLabel(QStringLiteral("Content:")));
        layout->addWidget(preview);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("btnClose"));
    // Close has the reject role in a button box, so a click arrives as rejected and not as
    // accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, 520);
}

} // namespace quillet::viewer
