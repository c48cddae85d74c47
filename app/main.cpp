// Start-up: the application title, the three windows in their order, then the
// event loop, which shows the main window (its first show prepares an empty
// receipt) and ends when the main window has closed.
#include "dialogs.h"
#include "startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication::setApplicationDisplayName(QStringLiteral("ZQK 22.0"));
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral("22.0"));
    QApplication::setDesktopFileName(QStringLiteral("tolvane"));

    const TolvaneWindows windows = createWindows();
    // Cancel in an error box of the start-up ends the program before it shows.
    if (Dialogs::programEndRequested()) return 1;
    windows.FormMain->show();
    return app.exec();
}
