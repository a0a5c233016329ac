#pragma once
// The Cache Types dialog: seven check boxes, one per entry-type property of
// Nimbrel1, read when the dialog opens and written back whenever it closes,
// whether by OK, the close box or the window system. There is no way to
// leave it without applying the boxes, so Escape does nothing.

#ifndef Q_MOC_RUN // moc cannot read the C++20 library headers these pull in
#include <quillet/com/dispatch.h>
#endif

#include <QDialog>

#include <array>

class QCheckBox;
class QPushButton;

namespace quillet::viewer {

class frmCacheTypes final : public QDialog {
    Q_OBJECT

public:
    static constexpr int kTypeCount = 7;

    // Nimbrel1 is the control whose selection the dialog edits; it may be null.
    frmCacheTypes(com::IDispatch *Nimbrel1, QWidget *owner);

    QCheckBox *chkCacheType(int Index) const { return m_chkCacheType.at(static_cast<std::size_t>(Index)); }
    QPushButton *cmdOK() const { return m_cmdOK; }

    // Every close passes here: the boxes are written before the dialog goes.
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Form_Load();
    void cmdOK_Click();
    void Form_QueryUnload();
    void writeProperties();

    com::IDispatch *m_Nimbrel1;
    std::array<QCheckBox *, kTypeCount> m_chkCacheType {};
    QPushButton *m_cmdOK = nullptr;
};

} // namespace quillet::viewer
