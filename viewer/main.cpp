// Quillet: shows the URL cache of the user's browsers. It takes no command line.

#include "app_info.h"
#include "basCache.h"
#include "frmMain.h"

#include <quillet/host/shown_store.h>

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(quillet::viewer::kAppTitle));
    QApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                            .arg(quillet::viewer::kVersionMajor)
                                            .arg(quillet::viewer::kVersionMinor)
                                            .arg(quillet::viewer::kVersionRevision));
    QApplication::setDesktopFileName(QStringLiteral("quillet"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quillet/quillet.png")));

    // The one place the home is chosen: the user's own. The control lists it
    // and the windows look inside its rows through this store alone.
    const quillet::host::ShownStore shown = quillet::host::ShownStore::ownHome();
    const std::unique_ptr<quillet::viewer::frmMain> window = quillet::viewer::Main();
    if (!window)
        return 1;
    return QApplication::exec();
}
