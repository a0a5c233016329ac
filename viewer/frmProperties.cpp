#include "frmProperties.h"

#include <urlcache/content/content_sinks.h>
#include <urlcache/content/content_writer.h>
#include <urlcache/kit/http_response_head.h>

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
constexpr std::uint64_t kTextPreviewLimit = std::uint64_t { 256 } * 1024;
constexpr int kPreviewSide = 320;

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
QWidget *previewOf(const urlcache::StoredResponse &response, const QString &type)
{
    const bool image = type.startsWith(QLatin1String("image/"));
    if (!image && !isTextType(type))
        return nullptr;
    urlcache::MemoryContentSink sink(image ? kImagePreviewLimit : kTextPreviewLimit);
    const urlcache::ContentReport report = urlcache::writeContent(response, sink);
    const QByteArray bytes = QByteArray::fromStdString(sink.bytes());
    if (image) {
        auto *label = new QLabel;
        label->setObjectName(QStringLiteral("imgPreview"));
        const QImage picture = QImage::fromData(bytes);
        if (picture.isNull()) {
            label->setText(QStringLiteral("(the picture cannot be shown: %1)")
                               .arg(report.message.empty() ? QStringLiteral("not a picture this program reads")
                                                           : QString::fromStdString(report.message)));
        } else {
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
    if (sink.full())
        shown += QStringLiteral("\n…(only the first %1 KiB are shown)").arg(kTextPreviewLimit / 1024);
    else if (!report.message.empty())
        shown += QStringLiteral("\n…(%1)").arg(QString::fromStdString(report.message));
    text->setPlainText(shown);
    return text;
}

} // namespace

frmProperties::frmProperties(
    const QString &address, const QString &localPath, const urlcache::StoredResponse &response, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmProperties"));
    setWindowTitle(QStringLiteral("Properties"));
    const urlcache::HttpResponseHead head(response.head);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Address:"), selectableLabel(address, "lblAddress"));
    // Where the entry is stored, named apart from the kept-sites list.
    form->addRow(QStringLiteral("Application:"),
        selectableLabel(QString::fromStdString(response.application), "lblApplication"));
    if (!response.profile.empty())
        form->addRow(
            QStringLiteral("Profile:"), selectableLabel(QString::fromStdString(response.profile), "lblProfile"));
    if (!response.store.empty())
        form->addRow(QStringLiteral("Store:"), selectableLabel(QString::fromStdString(response.store), "lblStore"));
    // The site whose pages the content was cached for: browsers that keep
    // their cache apart by site keep each site's copy of the same address.
    form->addRow(QStringLiteral("Cached for site:"),
        selectableLabel(response.topLevelSite.empty() ? QStringLiteral("any site (not kept apart by site)")
                                                      : QString::fromStdString(response.topLevelSite),
            "lblCachedFor"));
    form->addRow(QStringLiteral("File:"), selectableLabel(localPath, "lblPath"));
    // The top-level site the browser cached it for, where it keeps each site's cache apart.
    if (!response.topLevelSite.empty()) {
        form->addRow(QStringLiteral("Partition:"),
            selectableLabel(QString::fromStdString(response.topLevelSite), "lblPartition"));
    }
    form->addRow(QStringLiteral("Status:"),
        selectableLabel(QString::fromUtf8(head.statusLine().data(), qsizetype(head.statusLine().size())), "lblStatus"));

    auto *headers = new QPlainTextEdit;
    headers->setObjectName(QStringLiteral("txtHeaders"));
    headers->setReadOnly(true);
    QString headerText;
    for (std::size_t i = 0; i < head.headerCount(); ++i) {
        const std::string_view name = head.headerName(i);
        const std::string_view value = head.headerValue(i);
        headerText += QString::fromUtf8(name.data(), qsizetype(name.size())) + QStringLiteral(": ")
            + QString::fromUtf8(value.data(), qsizetype(value.size())) + u'\n';
    }
    headers->setPlainText(headerText);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel(QStringLiteral("Response headers:")));
    layout->addWidget(headers);
    const QString type = QString::fromStdString(head.header("Content-Type").value_or(std::string())).toLower();
    if (QWidget *preview = previewOf(response, type)) {
        layout->addWidget(new QLabel(QStringLiteral("Content:")));
        layout->addWidget(preview);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->setObjectName(QStringLiteral("btnClose"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(560, 520);
}

} // namespace quillet::viewer
