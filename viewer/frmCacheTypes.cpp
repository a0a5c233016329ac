#include "frmCacheTypes.h"

#include "layout_font.h"
#include "twips.h"

#include <quillet/nimbrel.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPushButton>

namespace quillet::viewer {

namespace {

// The boxes from top to bottom, in alphabetical order of their captions, and the property each one shows.
constexpr struct {
    const char *caption;
    com::DispId property;
} kCacheTypes[frmCacheTypes::kTypeCount] = {
    { "Cookies", nimbrel::DISPID_Cookies },
    { "Edited Entry", nimbrel::DISPID_EditedEntry },
    { "Offline Entry", nimbrel::DISPID_OfflineEntry },
    { "Online Entry", nimbrel::DISPID_OnlineEntry },
    { "Sparse Entry", nimbrel::DISPID_SparseEntry },
    { "Sticky Entry", nimbrel::DISPID_StickyEntry },
    { "Visited History", nimbrel::DISPID_VisitedHistory },
};

} // namespace

frmCacheTypes::frmCacheTypes(com::IDispatch *Nimbrel1, QWidget *owner)
    : QDialog(owner)
    , m_Nimbrel1(Nimbrel1)
{
    setObjectName(QStringLiteral("frmCacheTypes"));
    setWindowTitle(QStringLiteral("Cache Types"));
    // A tool window: small title bar with a close box only, fixed size, not in the task bar.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(twipsToPixelsX(*this, 3480), twipsToPixelsY(*this, 2160));
    useLayoutFont(*this);

    auto *frame = new QGroupBox(this);
    frame->setGeometry(twipsToPixels(*this, 120, 0, 2055, 2055));
    for (int i = 0; i < kTypeCount; ++i) {
        auto *box = new QCheckBox(QString::fromLatin1(kCacheTypes[i].caption), frame);
        box->setObjectName(QStringLiteral("chkCacheType"));
        box->setProperty("Index", i);
        box->setGeometry(twipsToPixels(*this, 240, 240 + 240 * i, 1500, 255));
        m_chkCacheType[static_cast<std::size_t>(i)] = box;
    }

    m_cmdOK = new QPushButton(QStringLiteral("OK"), this);
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdOK->setGeometry(twipsToPixels(*this, 2280, 120, 1095, 375));
    m_cmdOK->setDefault(true);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmCacheTypes::cmdOK_Click);

    for (int i = 1; i < kTypeCount; ++i)
        setTabOrder(chkCacheType(i - 1), chkCacheType(i));
    setTabOrder(chkCacheType(kTypeCount - 1), m_cmdOK);
    chkCacheType(0)->setFocus();

    Form_Load();
}

void frmCacheTypes::Form_Load()
{
    for (int i = 0; i < kTypeCount; ++i) {
        com::Variant value;
        const bool set = m_Nimbrel1 != nullptr
            && com::succeeded(m_Nimbrel1->Invoke(kCacheTypes[i].property, com::InvokeKind::PropertyGet, {}, &value))
            && value.boolValue() != 0;
        chkCacheType(i)->setCheckState(set ? Qt::Checked : Qt::Unchecked);
    }
}

void frmCacheTypes::writeProperties()
{
    if (m_Nimbrel1 == nullptr)
        return;
    for (int i = 0; i < kTypeCount; ++i) {
        // Only a checked box counts as set; the grey state does not.
        const bool set = chkCacheType(i)->checkState() == Qt::Checked;
        com::Variant value = com::Variant::fromBool(set ? com::VARIANT_TRUE : com::VARIANT_FALSE);
        m_Nimbrel1->Invoke(kCacheTypes[i].property, com::InvokeKind::PropertyPut, std::span(&value, 1), nullptr);
    }
}

void frmCacheTypes::cmdOK_Click()
{
    accept(); // the boxes are written on the way out, in done(), as for every other close
}

void frmCacheTypes::Form_QueryUnload()
{
    writeProperties();
}

void frmCacheTypes::done(int result)
{
    Form_QueryUnload();
    QDialog::done(result);
}

void frmCacheTypes::keyPressEvent(QKeyEvent *event)
{
    // No button has the cancel role.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace quillet::viewer
