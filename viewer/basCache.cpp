#include "basCache.h"

#include "busy_pointer.h"
#include "frmMain.h"
#include "simple_status_bar.h"

#include <quillet/nimbrel.h>

#include <QCoreApplication>
#include <QMessageBox>

namespace quillet::viewer {

std::unique_ptr<frmMain> Main()
{
    auto window = std::make_unique<frmMain>();
    if (!window->hasControl()) {
        // Not part of the design's flow: without its control the program has nothing to show.
        QMessageBox::critical(nullptr, QStringLiteral("Quillet"),
            QStringLiteral("The cache control %1 could not be created. Reinstall Quillet.")
                .arg(QString::fromLatin1(nimbrel::kProgId)));
        return nullptr;
    }
    window->show();
    BusyPointer busy;
    window->StatusBar()->setSimpleText(QStringLiteral("Loading cache..."));
    QCoreApplication::processEvents(); // one turn, so the window and the text are drawn
    window->GetCache();
    return window;
}

} // namespace quillet::viewer
