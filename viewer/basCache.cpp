#include "basCache.h"

#include "busy_pointer.h"
#include "first_paint.h"
#include "frmMain.h"
#include "simple_status_bar.h"

#include <quillet/nimbrel.h>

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
    BusyPointer busy;
    window->StatusBar()->setSimpleText(QStringLiteral("Loading cache..."));
    // On the screen and drawn, with its text, before the load keeps it from drawing.
    showAndDraw(*window);
    window->GetCache();
    return window;
}

} // namespace quillet::viewer
